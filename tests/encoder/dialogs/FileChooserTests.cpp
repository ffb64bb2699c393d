// The file chooser: its filter lists with the remembered type first, the file-type rules, the preferences
// it reads and writes and when, and the names it hands back. The dialog is the recording presenter's.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "Fixtures.h"
#include "MemorySettings.h"
#include "core/StringIds.h"
#include "dialogs/FileChooser.h"
#include "plat/message_box.h"
#include "settings/Preferences.h"

namespace {

// The source list as built with no stored type, an empty one or WAV, and the destination list
// whatever type is stored; cases that reorder or prepend entries are spelled out in full or built
// on these.
const std::string kSource = CFileChooser::kSourceFilters;
const std::string kDestination = CFileChooser::kDestinationFilters;

// Clears the recorded file dialogs before and after each test, so the answers queued by Choose and
// Cancel and the requests read by Asked belong only to the current test.
class FileChooser : public ::testing::Test {
protected:
    FileChooser() { RecordedFileDialogs().Clear(); }
    ~FileChooser() override { RecordedFileDialogs().Clear(); }

    // The next dialog chooses these paths.
    void Choose(std::vector<std::string> paths) { RecordedFileDialogs().answers.emplace_back(std::move(paths)); }
    // A nullopt answer is the user cancelling: DoModal then returns false and GetPaths stays
    // empty.
    void Cancel() { RecordedFileDialogs().answers.emplace_back(std::nullopt); }
    // The latest request shown, read through back(), so it is only valid after this test has run
    // at least one DoModal.
    const FileDialogRequest& Asked() { return RecordedFileDialogs().shown.back(); }

    // Shared by tests that need the store to persist across choosers; its writes log records each
    // SetString in order, which lets tests check whether a write happened during DoModal or only
    // when the chooser was destroyed.
    MemorySettings m_settings;
    // Gives real directories, because a stored start directory that does not exist is dropped from
    // the request.
    TempDir m_dir;
};

// Each case uses a fresh store holding only the stored type. Stored "AU" or "au" moves the
// existing AU entry to the front without adding a second one, so the match ignores case. "MP2" is
// not in the list, so "MP2 files (*.MP2)|*.MP2|" goes before the whole source list. "*" moves the
// All entry first. WAV is already first, so it leaves the list unchanged.
TEST_F(FileChooser, TheRememberedTypeComesFirstAsAWholePattern) {
    struct Case {
        bool sourceList;
        const char* stored; // null: no "Extension" preference
        std::string filter;
    };
    const Case cases[] = {
        {true, nullptr, kSource},
        {true, "", kSource},
        {true, "WAV", kSource},
        {true, "AU",
         "AU files (*.AU)|*.AU|WAV files (*.WAV)|*.WAV|QD files (*.QD)|*.QD|PCM files (*.PCM)|*.PCM|"
         "All (*.*)|*.*||"},
        {true, "au",
         "AU files (*.AU)|*.AU|WAV files (*.WAV)|*.WAV|QD files (*.QD)|*.QD|PCM files (*.PCM)|*.PCM|"
         "All (*.*)|*.*||"},
        {true, "MP2", "MP2 files (*.MP2)|*.MP2|" + kSource},
        {true, "*",
         "All (*.*)|*.*|WAV files (*.WAV)|*.WAV|QD files (*.QD)|*.QD|AU files (*.AU)|*.AU|"
         "PCM files (*.PCM)|*.PCM||"},
        // ".A" and ".W" occur inside "*.AU" and "*.WAV", but are other types.
        {true, "A", "A files (*.A)|*.A|" + kSource},
        {true, "W", "W files (*.W)|*.W|" + kSource},
        {true, "PC", "PC files (*.PC)|*.PC|" + kSource},
        {false, nullptr, kDestination},
        {false, "AU", kDestination},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sourceList ? "source " : "destination ") + (c.stored ? c.stored : "(none)"));
        MemorySettings settings;
        // An empty string is a stored key with no text; nullptr leaves the key absent. Both give
        // the plain source list.
        if (c.stored) settings.values[Pref::Extension] = c.stored;
        // Null parent. The third argument selects the source list; the destination cases show that
        // this list ignores the stored type.
        CFileChooser chooser(nullptr, &settings, c.sourceList);
        EXPECT_EQ(chooser.BuildFilter(), c.filter);
    }
}

// Adopting ".WAVE" leaves the type empty, and BuildFilter must then add no entry for it and return
// kSource unchanged.
TEST_F(FileChooser, AnEmptyTypeLeavesTheListAsItIs) {
    CFileChooser chooser(nullptr, nullptr, plat::TRUE);
    chooser.SetExtensionFromPath("/talks/monday.WAVE", plat::TRUE);
    ASSERT_EQ(chooser.GetExtension(), "");
    EXPECT_EQ(chooser.BuildFilter(), kSource);
}

// The type is the upper-cased text after a dot that lies within the last four characters of the
// file name. When adopted, it replaces the current type. When not adopted, the same type is kept
// and a different type, or none, becomes "*". For example, "monday.Mp2" gives "MP2". In
// "monday.WAVE" the dot is five from the end, so the type is "". "/d.au/x" gives "" because the
// dot is in a directory name.
TEST_F(FileChooser, TheFileTypeOfAPath) {
    struct Case {
        const char* path;
        bool adopt;
        const char* extension;
    };
    const Case cases[] = {
        {"/talks/monday.au", true, "AU"},
        {"/talks/monday.au", false, "*"},
        {"/talks/monday.wav", false, "WAV"}, // the same type is kept either way
        {"/talks/monday.Mp2", true, "MP2"},
        {"/talks/monday.q", true, "Q"},
        {"/talks/monday.WAVE", true, ""}, // no dot among the last four characters
        {"/talks/monday.WAVE", false, "*"},
        {"/talks/monday", true, ""},
        {"/talks/monday.", true, ""},
        {".au", true, "AU"},
        {"/d.au/x", true, ""}, // a dot in a directory's name is no file type
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.adopt ? " adopted" : ""));
        CFileChooser chooser(nullptr, nullptr, plat::TRUE);
        // Without a store every chooser starts at WAV, so each non-adopting case is compared
        // against WAV.
        ASSERT_EQ(chooser.GetExtension(), "WAV");
        chooser.SetExtensionFromPath(c.path, c.adopt);
        EXPECT_EQ(chooser.GetExtension(), c.extension);
    }
    // A multiple choice of a WAV and an AU file: the first adopts, the second differs.
    CFileChooser chooser(nullptr, nullptr, plat::TRUE);
    chooser.SetExtensionFromPath("/talks/a.wav", plat::TRUE);
    // The type was adopted from a.wav, and b.au differs from it, so the type becomes "*" to cover
    // both files.
    chooser.SetExtensionFromPath("/talks/b.au", plat::FALSE);
    EXPECT_EQ(chooser.GetExtension(), "*");
}

// The stored AU and an existing stored directory both reach the request. OFN_HIDEREADONLY is
// always set; must-exist adds OFN_FILEMUSTEXIST and multiple selection adds OFN_ALLOWMULTISELECT.
TEST_F(FileChooser, AsksWithTheTitleFiltersStartDirectoryAndFlags) {
    m_settings.values[Pref::Extension] = "AU";
    m_settings.values[Pref::DefDirectory] = m_dir.Path();
    {
        CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
        // No answer is queued, so the dialog chooses nothing and DoModal returns false; only the
        // request is checked.
        EXPECT_FALSE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILES, plat::TRUE, plat::TRUE));
        const FileDialogRequest& asked = Asked();
        EXPECT_EQ(asked.title, "Choose Source Files");
        EXPECT_EQ(asked.directory, m_dir.Path());
        EXPECT_EQ(asked.flags, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT);
        // The "text|pattern|" list arrives as pairs in the same order, with AU moved ahead of WAV.
        const std::vector<FileFilter> filters = {{"AU files (*.AU)", "*.AU"},
                                                 {"WAV files (*.WAV)", "*.WAV"},
                                                 {"QD files (*.QD)", "*.QD"},
                                                 {"PCM files (*.PCM)", "*.PCM"},
                                                 {"All (*.*)", "*.*"}};
        EXPECT_EQ(asked.filters, filters);
    }
    struct Case {
        std::uint32_t title;
        bool source;
        bool multiple;
        bool mustExist;
        const char* text;
        plat::DWORD flags;
    };
    // The flags depend only on the multiple and must-exist arguments, never on the title.
    const Case cases[] = {
        {IDS_CHOOSE_SOURCE_FILE, true, false, true, "Choose Source File", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST},
        {IDS_CHOOSE_DESTINATION_FILE, false, false, false, "Choose Destination File", OFN_HIDEREADONLY},
        {IDS_CHOOSE_FILE_FOR_EDITING, false, false, false, "Choose File For Editing", OFN_HIDEREADONLY},
    };
    for (const Case& c : cases) {
        CFileChooser chooser(nullptr, nullptr, c.source);
        chooser.DoModal(c.title, c.multiple, c.mustExist);
        EXPECT_EQ(Asked().title, c.text);
        EXPECT_EQ(Asked().flags, c.flags);
        EXPECT_EQ(Asked().directory, "") << "without a store the dialog starts where the program is";
    }
    // Only the last case is checked here: a destination chooser lists just QD and All.
    EXPECT_EQ(Asked().filters, (std::vector<FileFilter>{{"QD files (*.QD)", "*.QD"}, {"All (*.*)", "*.*"}}));
}

// The chosen file's directory is written inside DoModal on OK, while the type is written only by
// the destructor. For this reason the write log is checked both inside the scope and after it
// ends.
TEST_F(FileChooser, PreferencesAreWrittenOnOkAndWhenTheChooserGoes) {
    const std::filesystem::path talks = m_dir.File("talks");
    std::filesystem::create_directory(talks);
    {
        CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
        Choose({(talks / "monday.au").string()});
        ASSERT_TRUE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE));
        // Adopting the chosen file's type here is what makes the destructor write AU.
        chooser.SetExtensionFromPath(chooser.GetPaths().front(), plat::TRUE);
        // The directory on OK; the type only when the chooser goes.
        EXPECT_EQ(m_settings.writes, (decltype(m_settings.writes){{Pref::DefDirectory, talks.string()}}));
    }
    // This write comes from destroying the chooser, after DoModal has returned.
    EXPECT_EQ(m_settings.writes.back(), std::make_pair(Pref::Extension, std::string("AU")));
    EXPECT_EQ(m_settings.writes.size(), 2u);

    // The next chooser starts there with AU first; a Cancel writes no directory but still the type.
    m_settings.writes.clear();
    {
        CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
        Cancel();
        EXPECT_FALSE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE));
        // The start directory is the one written by the OK above, because the shared store keeps
        // its values.
        EXPECT_EQ(Asked().directory, talks.string());
        EXPECT_EQ(Asked().filters.front().pattern, "*.AU");
        EXPECT_TRUE(chooser.GetPaths().empty());
        // A Cancel writes nothing while the dialog is open.
        EXPECT_TRUE(m_settings.writes.empty());
    }
    // Destroying the chooser still writes the type AU, which it read from the store when it was
    // constructed.
    EXPECT_EQ(m_settings.writes, (decltype(m_settings.writes){{Pref::Extension, "AU"}}));

    // A destination chooser remembers the directory and never the type.
    m_settings.writes.clear();
    {
        // The written directory is m_dir, the parent of out.qd. A destination chooser writes no
        // Extension.
        CFileChooser chooser(nullptr, &m_settings, plat::FALSE);
        Choose({m_dir.File("out.qd")});
        ASSERT_TRUE(chooser.DoModal(IDS_CHOOSE_DESTINATION_FILE, plat::FALSE, plat::FALSE));
    }
    EXPECT_EQ(m_settings.writes, (decltype(m_settings.writes){{Pref::DefDirectory, m_dir.Path()}}));
}

// The stored directory does not exist, so the request carries an empty directory.
TEST_F(FileChooser, AGoneDirectoryStartsWhereTheProgramIs) {
    m_settings.values[Pref::DefDirectory] = m_dir.File("gone");
    CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
    chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE);
    EXPECT_EQ(Asked().directory, "");
}

// The stored start directory and the chosen file's directory both differ from the process's
// current directory. After OK the current directory must be unchanged, while the store holds the
// chosen directory.
TEST_F(FileChooser, TheCurrentDirectoryStaysWhereTheUserStarted) {
    const std::filesystem::path started = std::filesystem::current_path();
    const std::filesystem::path remembered = m_dir.File("remembered");
    const std::filesystem::path chosen = m_dir.File("chosen");
    std::filesystem::create_directory(remembered);
    std::filesystem::create_directory(chosen);
    m_settings.values[Pref::DefDirectory] = remembered.string();
    CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
    Choose({(chosen / "a.wav").string()});
    ASSERT_TRUE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE));
    EXPECT_EQ(std::filesystem::current_path(), started);
    EXPECT_EQ(m_settings.values[Pref::DefDirectory], chosen.string());
}

// Each name must come back byte for byte: blanks inside, a newline, a trailing blank, and a
// 300-character path.
TEST_F(FileChooser, ChosenNamesComeBackExactly) {
    const std::string dir = m_dir.Path();
    const std::string spaced = dir + "/Monday Talks/the first talk.wav";
    const std::string newline = dir + "/line\nbreak.wav";
    const std::string trailing = dir + "/ends in a blank.wav ";
    std::string deep = dir + "/";
    while (deep.size() < 300 - 4) deep += (deep.size() % 100 == 99) ? '/' : 'd';
    deep += ".wav";
    ASSERT_EQ(deep.size(), 300u);

    for (const std::string& path : {spaced, newline, trailing, deep}) {
        SCOPED_TRACE(path);
        CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
        Choose({path});
        ASSERT_TRUE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE));
        EXPECT_EQ(chooser.GetPaths(), std::vector<std::string>{path});
    }
    // Several files, each whole, in the order chosen.
    CFileChooser chooser(nullptr, &m_settings, plat::TRUE);
    Choose({spaced, newline, deep});
    ASSERT_TRUE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILES, plat::TRUE, plat::TRUE));
    EXPECT_EQ(chooser.GetPaths(), (std::vector<std::string>{spaced, newline, deep}));
    // With several files chosen, the stored directory is that of the first path ("Monday Talks"),
    // even though the other files lie directly in dir.
    EXPECT_EQ(m_settings.values[Pref::DefDirectory], dir + "/Monday Talks");
}

// The presenter throws std::bad_alloc. DoModal must then show exactly one message box with the
// memory text, return false and write no preference. The previous presenter is restored before the
// ASSERT, so a failure cannot leave the throwing presenter installed for later tests.
TEST_F(FileChooser, ADialogThatCannotBeMadeIsReportedAndChoosesNothing) {
    plat::RecordedMessageBoxes().Clear();
    const FileDialogPresenter previous =
        SetFileDialogPresenter([](const FileDialogRequest&) -> FileDialogAnswer { throw std::bad_alloc(); });
    {
        CFileChooser chooser(nullptr, &m_settings, plat::FALSE);
        EXPECT_FALSE(chooser.DoModal(IDS_CHOOSE_DESTINATION_FILE, plat::FALSE, plat::FALSE));
        EXPECT_TRUE(chooser.GetPaths().empty());
    }
    SetFileDialogPresenter(previous);
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].text, "Insufficient memory to perform operation.");
    // A destination chooser that chose nothing writes neither a directory nor a type.
    EXPECT_TRUE(m_settings.writes.empty());
    plat::RecordedMessageBoxes().Clear();
}

// With a null store the type still starts at WAV, and OK still returns the chosen path.
TEST_F(FileChooser, WithoutAStoreNothingIsReadOrWritten) {
    CFileChooser chooser(nullptr, nullptr, plat::TRUE);
    EXPECT_EQ(chooser.GetExtension(), "WAV");
    Choose({m_dir.File("a.au")});
    EXPECT_TRUE(chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE));
    EXPECT_EQ(chooser.GetPaths().size(), 1u);
}

// An OK with an empty path list counts as a Cancel: DoModal returns false, there are no paths and
// no directory is written. Because this is a destination chooser, no type is written either.
TEST_F(FileChooser, AnOkWithoutAPathIsACancel) {
    m_settings.values[Pref::DefDirectory] = m_dir.Path();
    {
        CFileChooser chooser(nullptr, &m_settings, plat::FALSE);
        Choose({});
        EXPECT_FALSE(chooser.DoModal(IDS_CHOOSE_DESTINATION_FILE, plat::FALSE, plat::FALSE));
        EXPECT_TRUE(chooser.GetPaths().empty());
    }
    EXPECT_TRUE(m_settings.writes.empty());
}

} // namespace
