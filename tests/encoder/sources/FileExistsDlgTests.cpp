// The file-exists question: which parts show, the prompt and the initial choices, the presenter, and the
// fitting of the path to its control.
#include <gtest/gtest.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "sources/FileExistsDlg.h"

namespace {

struct Layout {
    bool differs;
    bool noContents;
    const char* compression;
    bool showsCompression;
    bool showsContents;
    bool moved;
    std::uint32_t prompt;
};

class FileExistsDlg : public EngineTest {};

TEST_F(FileExistsDlg, PartsShownFollowWhatDiffers) {
    const std::string path = File("old.qd");
    const CAudioFile existing(path.c_str(), m_view.get(), plat::TRUE);
    const Layout layouts[] = {
        {false, true, nullptr, false, false, false, IDS_REPLACE_EXISTING},
        {true, true, nullptr, false, false, true, IDS_CHOOSE_OPTIONS},
        {false, true, "Other Codec", true, false, false, IDS_REPLACE_EXISTING},
        {false, false, "", false, true, false, IDS_CHOOSE_OPTIONS},
        {true, false, "Other Codec", true, true, false, IDS_CHOOSE_OPTIONS},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.differs << l.noContents << (l.compression ? l.compression : "-"));
        CFileExistsDlg dialog(m_view.get(), &existing, l.differs, l.noContents, l.compression);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.ShowsCompression(), l.showsCompression);
        EXPECT_EQ(dialog.ShowsDescription(), l.differs);
        EXPECT_EQ(dialog.ShowsContentsChoice(), l.showsContents);
        EXPECT_EQ(dialog.DescriptionChoiceMoved(), l.moved);
        EXPECT_EQ(dialog.m_prompt, LoadString(l.prompt));
        EXPECT_EQ(dialog.m_path, path);
        EXPECT_EQ(dialog.m_contentsChoice, 0);
        EXPECT_EQ(dialog.m_descriptionChoice, 1);
    }
}

TEST_F(FileExistsDlg, TheExistingDescriptionShowsOnlyWhenItDiffers) {
    const std::string path = File("old.qd");
    WriteClip(path, {"Old Title", "Old Author", "(c) Old"}, 2, "28_8", std::vector<std::uint8_t>(380, 1));
    const CAudioFile existing(path.c_str(), m_view.get(), plat::TRUE);
    ASSERT_EQ(existing.GetState(), CAudioFile::kCompressed);
    CFileExistsDlg differs(m_view.get(), &existing, plat::TRUE, plat::TRUE, nullptr);
    differs.OnInitDialog();
    EXPECT_EQ(differs.m_title, "Old Title");
    EXPECT_EQ(differs.m_author, "Old Author");
    EXPECT_EQ(differs.m_copyright, "(c) Old");
    CFileExistsDlg same(m_view.get(), &existing, plat::FALSE, plat::TRUE, nullptr);
    same.OnInitDialog();
    EXPECT_EQ(same.m_title, "");
    EXPECT_EQ(same.m_copyright, "");
}

TEST_F(FileExistsDlg, WithoutAPresenterNothingIsReplaced) {
    CFileExistsDlg dialog(m_view.get(), nullptr, plat::TRUE, plat::TRUE, nullptr);
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);

    int shown = 0;
    SetFileExistsPresenter([&](CFileExistsDlg& d) {
        ++shown;
        EXPECT_EQ(d.m_descriptionChoice, 1); // initialised before it shows
        d.m_descriptionChoice = 0;
        return plat::IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialog.m_descriptionChoice, 0);
}

// Every character 5 pixels wide, whatever its bytes: the cut is counted in characters.
int FiveEach(std::string_view) { return 5; }

TEST(FitPathToWidth, FitsWholeOrCutsWithThreeDotsKeepingCaseAndCharacters) {
    struct Case {
        const char* path;
        int width;
        const char* fitted;
    };
    const Case cases[] = {
        // 10 characters of 5 pixels fit 50 pixels plus the room kept for three dots, in their own case.
        {"/Data/A.QD", 65, "/Data/A.QD"},
        // 40 pixels less 15 for the dots: the last 5 characters fit, the 6th from the end is cut.
        {"/home/Talks/Monday.QD", 40, "             ...ay.QD"},
        // A cut at the first or second character still begins with three dots.
        {"ABCDE", 35, "...DE"},
        {"ABCDE", 30, "...DE"},
        // Two- and three-byte characters are kept or replaced whole.
        {"/Musik/Grüße/Straße.QD", 55, "           ...traße.QD"},
        {"/Übung/€€€€", 35, "    ...€€€€"},
        {"/Übung/€€€€", 80, "/Übung/€€€€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FitPathToWidth(c.path, c.width, FiveEach), c.fitted);
    }
}

TEST(FitPathToWidth, MeasuresWholeCharactersAndTreatsStrayBytesAsCharacters) {
    std::vector<std::string> measured;
    FitPathToWidth("a\xc3\xa9\xe2\x82\xac\xff\xc3", 1000, [&](std::string_view c) {
        measured.emplace_back(c);
        return 1;
    });
    // The dot's width first, then the characters from the last: a lone lead byte and an invalid byte count
    // as characters of their own.
    const std::vector<std::string> expected = {".", "\xc3", "\xff", "\xe2\x82\xac", "\xc3\xa9", "a"};
    EXPECT_EQ(measured, expected);
}

} // namespace
