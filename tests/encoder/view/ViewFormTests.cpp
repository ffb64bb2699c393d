// The encoding view's form: which controls show and may be used in each mode, its checks, the title, the
// panels' layout, the codec list, Save Defaults and Clear; screenshots of each mode.
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <unistd.h>

#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include <QDialog>
#include <filesystem>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "settings/Preferences.h"
#include "ui/commands/CommandIds.h"
#include "ui/files/FileDialogPresenter.h"

namespace {

struct Shown {
    bool visible;
    bool enabled;
};

// A control the view does not have counts as neither visible nor enabled.
Shown StateOf(CTesselView& view, int id) {
    QWidget* w = view.GetDlgItem(id);
    return {w != nullptr && !w->isHidden(), w != nullptr && w->isEnabled()};
}

std::string WindowTitle(CMainFrame& frame) { return frame.windowTitle().toStdString(); }

TEST_F(ViewTest, EachModeShowsItsControlsAndKeepsTheLockedOnesDisabled) {
    CTesselView& view = Start();
    EXPECT_TRUE(BoxTexts().empty());
    // One row per control, giving its expected visibility and enabled state in each of the three
    // modes.
    struct Row {
        int id;
        Shown fileFile;
        Shown liveFile;
        Shown fileServer;
    };
    const Row rows[] = {
        {1069, {false, false}, {true, true}, {false, false}},  // "Sampling Rate"
        {1049, {false, false}, {true, false}, {false, false}}, // rate list, never editable
        {1044, {false, false}, {true, false}, {false, false}}, // 8-bit
        {1010, {true, true}, {false, false}, {true, true}},    // source path
        {1014, {true, true}, {false, false}, {true, true}},    // its Browse
        {1027, {false, false}, {false, false}, {true, true}},  // host
        {1032, {false, false}, {false, false}, {true, true}},  // password
        {1020, {true, true}, {true, true}, {false, false}},    // destination path
        {1025, {true, false}, {true, false}, {true, false}},   // the Server tab is never chosen
        {1008, {true, true}, {true, true}, {true, true}},      // compression
        {1009, {true, true}, {true, false}, {true, true}},     // Play While Encoding: file sources only
        {1004, {true, true}, {true, true}, {true, true}},      // title
    };
    // The column is picked through a pointer to a Row member, so one loop checks any mode, and
    // each failure prints the control's id.
    const auto check = [&](const char* mode, Shown Row::*column) {
        SCOPED_TRACE(mode);
        for (const Row& row : rows) {
            const Shown s = StateOf(view, row.id);
            const Shown want = row.*column;
            EXPECT_EQ(s.visible, want.visible) << row.id;
            EXPECT_EQ(s.enabled, want.enabled) << row.id;
        }
    };
    check("file to file", &Row::fileFile);
    SaveScreenshot(Frame(), "view-file-to-file");
    view.SelectModeButton(view.Tab(1012));
    check("live to file", &Row::liveFile);
    EXPECT_EQ(view.GetRunSettings().sampleRateText, "8000");
    SaveScreenshot(Frame(), "view-live-to-file");
    // The file source is chosen again first, so the server tab that follows pairs a file source
    // with the server.
    view.SelectModeButton(view.Tab(1011));
    // Nothing in the form selects the server; the engine's interfaces may.
    view.SelectModeButton(view.Tab(1025));
    check("file to server", &Row::fileServer);
    SaveScreenshot(Frame(), "view-file-to-server");
    // The server tab can be selected from code, yet it stays disabled, so no click can reach it.
    EXPECT_TRUE(view.Tab(1025)->IsDisabled());
}

TEST_F(ViewTest, ClickingTheActiveTabChangesNothing) {
    CTesselView& view = Start();
    // The status text is set first, so any reset caused by the click would show as a changed pane.
    Frame().SetStatusText(IDS_STATUS_DEFAULTS_SAVED);
    view.SelectModeButton(view.Tab(1011));
    EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("New Default Settings have been saved"));
    EXPECT_TRUE(view.IsSourceFile());
}

TEST_F(ViewTest, ALiveRunReportsTheMissingCaptureLibraryAndMakesNoFile) {
    CTesselView& view = Start();
    view.SelectModeButton(view.Tab(1012));
    EnterPath(1020, File("live.qd"));
    // Boxes left from setting the destination are cleared, so only the run's own messages are
    // compared.
    ClearBoxes();
    Frame().Invoke(ID_START_ENCODING);
    // Unlike RunToEnd, the wait does not also require that no stop is requested.
    ASSERT_TRUE(DispatchUntil([&] { return !Frame().IsEncoding() && !view.Engine().IsEncoding(); }));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not load the DLL necessary for live audio data input."}));
    EXPECT_FALSE(std::filesystem::exists(File("live.qd")));
}

TEST_F(ViewTest, AnOverlongTitleIsReportedOnceAndChangesNothing) {
    CTesselView& view = Start();
    Type(1004, "Kept");
    // The form accepts "Kept", which becomes the stored title that the overlong text must not
    // replace.
    ASSERT_TRUE(view.ReadForm());
    ClearBoxes();
    // 256 characters, one more than the 255 the message allows.
    Type(1004, std::string(256, 'x'));
    EXPECT_FALSE(view.ReadForm());
    EXPECT_EQ(view.GetDescription().title, "Kept");
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Please enter no more than 255 characters."}));
    ClearBoxes();
    // Every update checks the form again; the same bad text is not reported again.
    view.UpdateControls();
    view.UpdateControls();
    EXPECT_TRUE(BoxTexts().empty());
    // A deliberate request reports it again.
    Frame().Invoke(ID_SAVE_DEFAULT_SETTINGS);
    EXPECT_EQ(BoxTexts().size(), 1u);
    // No title reached the store, so the save was refused along with the form.
    EXPECT_EQ(m_settings->values.count(Pref::Title), 0u);
}

TEST_F(ViewTest, APathLongerThanTheFileSystemTakesIsRefusedBeforeAnythingOpens) {
    CTesselView& view = Start();
    // The name alone is 304 characters (300 plus ".wav"), more than 255 but under kPathLimit, so
    // the path is taken as it is and looked for.
    const std::string deep = m_dir.Path() + "/" + std::string(300, 'd') + ".wav";
    ClearBoxes();
    EnterPath(1010, deep);
    // A long path is a path: it is looked for, not cut (the box itself shows at most 255 characters).
    ASSERT_EQ(BoxTexts().size(), 1u);
    // The message holds the whole path and runs past 255 characters, so only its first 255 are
    // compared.
    EXPECT_EQ(BoxTexts()[0], ("Could not find source file " + deep).substr(0, 255));
    EXPECT_EQ(view.SourcePath(), deep);
    ClearBoxes();
    // A slash plus kPathLimit + 1 characters is over the limit: the path is refused outright, the
    // source stays closed and the edit is emptied.
    EnterPath(1010, "/" + std::string(CTesselView::kPathLimit + 1, 'p'));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Please enter no more than 4095 characters."}));
    EXPECT_EQ(view.GetSource(), nullptr);
    EXPECT_TRUE(Edit(1010)->text().isEmpty());
}

TEST_F(ViewTest, TheTitleNamesTheSourceFile) {
    CTesselView& view = Start();
    EXPECT_EQ(WindowTitle(Frame()), "Untitled - Quendel Encoder");
    const std::string source = m_dir.Write("talk.wav", Wave16(BuzzSignal(800, 8000), 8000));
    EnterPath(1010, source);
    EXPECT_EQ(WindowTitle(Frame()), "[talk.wav] - Quendel Encoder");
    // The stream name is the source's base name with a .qd extension.
    EXPECT_EQ(view.StreamName(), "talk.qd");
    view.SelectModeButton(view.Tab(1012));
    EXPECT_EQ(WindowTitle(Frame()), "[Live Stream] - Quendel Encoder");
    // Back to File: the source path kept in the hidden edit opens again.
    view.SelectModeButton(view.Tab(1011));
    EXPECT_NE(view.GetSource(), nullptr);
    EXPECT_EQ(WindowTitle(Frame()), "[talk.wav] - Quendel Encoder");
    // Emptying the edit closes the source, and the title goes back to Untitled.
    Type(1010, "");
    EXPECT_EQ(view.GetSource(), nullptr);
    EXPECT_EQ(WindowTitle(Frame()), "Untitled - Quendel Encoder");
}

TEST_F(ViewTest, ATypedDestinationGetsItsExtensionOrIsRejected) {
    CTesselView& view = Start();
    EnterPath(1020, File("Out"));
    // A name with no extension gets ".QD" appended in capitals.
    EXPECT_EQ(view.DestinationPath(), File("Out.QD"));
    ClearBoxes();
    // A different extension is refused rather than replaced, and the destination is dropped.
    EnterPath(1020, File("out.wav"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Destination file should have a .QD extension."}));
    EXPECT_EQ(view.DestinationPath(), "");
    EXPECT_EQ(view.GetDestination(), nullptr);
}

TEST_F(ViewTest, WithTheDisplayOffOnePanelSpansBothColumns) {
    CTesselView& view = Start();
    const QRect source = view.GetDlgItem(1037)->geometry();
    const QRect destination = view.GetDlgItem(1036)->geometry();
    EXPECT_EQ(view.OutputPanel().geometry().right(), destination.right());
    EXPECT_EQ(view.InputPanel().geometry().right(), source.right());
    // Turning the signal display off removes the output panel, and the input panel widens to the
    // destination group's right edge.
    Frame().Invoke(ID_SHOW_AUDIO_SIGNAL);
    EXPECT_TRUE(Frame().IsDisplayOff());
    EXPECT_FALSE(view.OutputPanel().IsCreated());
    EXPECT_EQ(view.InputPanel().geometry().left(), source.left());
    EXPECT_EQ(view.InputPanel().geometry().right(), destination.right());
    // The panel starts below the source group, with a gap as wide as that group's left offset; for
    // example, a group at x 7 whose bottom row is 99 puts the panel's top at 107.
    EXPECT_EQ(view.InputPanel().geometry().top(), source.bottom() + 1 + source.left());
    SaveScreenshot(Frame(), "view-display-off");
}

TEST_F(ViewTest, SaveDefaultsStoresTheFormAndClearReloadsIt) {
    // Preferences placed in the store before Start are what the form loads.
    auto* settings = new MemorySettings;
    settings->values[Pref::Title] = "Stored Title";
    settings->values[Pref::Port] = "4242";
    CTesselView& view = Start(settings);
    EXPECT_EQ(Edit(1004)->text(), QStringLiteral("Stored Title"));
    EXPECT_EQ(Edit(1029)->text(), QStringLiteral("4242"));
    Type(1004, "New Title");
    // Saving while the live tab is chosen stores SourceFile as "0".
    view.SelectModeButton(view.Tab(1012));
    Frame().Invoke(ID_SAVE_DEFAULT_SETTINGS);
    EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("New Default Settings have been saved"));
    EXPECT_EQ(settings->values[Pref::Title], "New Title");
    EXPECT_EQ(settings->values[Pref::SourceFile], "0");
    EXPECT_EQ(settings->values[Pref::SampleRateIndex], "0");
    EXPECT_EQ(settings->values[Pref::BitsPerSample], "16");
    EXPECT_EQ(settings->values[Pref::Compression], "1");

    view.SelectModeButton(view.Tab(1011));
    const std::string source = m_dir.Write("talk.wav", Wave16(BuzzSignal(800, 8000), 8000));
    EnterPath(1010, source);
    Type(1004, "Typed");
    // The store is changed after the save, so Clear can be seen to reload from the store rather
    // than restore the form as it was saved.
    settings->values[Pref::Title] = "Reloaded";
    Frame().Invoke(ID_CLEAR);
    // Clear closes both files and empties the three path edits while the title is reloaded.
    EXPECT_EQ(view.GetSource(), nullptr);
    EXPECT_EQ(view.GetDestination(), nullptr);
    EXPECT_TRUE(Edit(1010)->text().isEmpty());
    EXPECT_TRUE(Edit(1020)->text().isEmpty());
    EXPECT_TRUE(Edit(1031)->text().isEmpty());
    EXPECT_EQ(Edit(1004)->text(), QStringLiteral("Reloaded"));
}

TEST_F(ViewTest, TheDestinationsBrowseAsksWhereToSaveStartingWithTheNamedFile) {
    CTesselView& view = Start();
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(BuzzSignal(800, 8000), 8000)));
    const std::string named = Edit(1020)->text().toStdString();
    ASSERT_EQ(named, File("talk.qd"));
    RecordedFileDialogs().Clear();
    // The recorder is given its answer before the click that opens the chooser.
    RecordedFileDialogs().answers.emplace_back(std::vector<std::string>{File("other.qd")});
    QTest::mouseClick(view.GetDlgItem(1022), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(RecordedFileDialogs().shown.size(), 1u);
    const FileDialogRequest& asked = RecordedFileDialogs().shown.front();
    EXPECT_EQ(asked.title, "Choose Destination File");
    EXPECT_TRUE(asked.save);
    // The save chooser starts at the destination that was named from the source.
    EXPECT_EQ(asked.selection, named);
    EXPECT_EQ(Edit(1020)->text().toStdString(), File("other.qd"));
    // The source's chooser still opens a file.
    QTest::mouseClick(view.GetDlgItem(1014), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(RecordedFileDialogs().shown.size(), 2u);
    EXPECT_FALSE(RecordedFileDialogs().shown.back().save);
    // The source chooser opens a file and starts with nothing selected.
    EXPECT_TRUE(RecordedFileDialogs().shown.back().selection.empty());
}

TEST_F(ViewTest, TheCodecListKeepsWideFlavorsAndTheLaterOfAFlavorListedTwice) {
    // All three codecs are installed before each Start below; the cases expect two of them to
    // share flavor 2 and one to have flavor 200.
    AddCodec("codec_flavor2a", "qd3202_a.so");
    AddCodec("codec_flavor2b", "qd3202_b.so");
    AddCodec("codec_flavor200", "qd3200_c.so");
    struct Case {
        const char* stored;
        const char* chosenName;
        const char* savedFlavor;
    };
    const Case cases[] = {
        {"2", "Flavor Two B", "2"},
        {"200", "Flavor Two Hundred", "200"},
        {"9", nullptr, nullptr}, // none has it: the first entry, whose flavor is then remembered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case gets its own store and its own program; the frame owns the store.
        auto* settings = new MemorySettings;
        settings->values[Pref::Compression] = c.stored;
        CTesselView& view = Start(settings);
        const CCodecDll* chosen = view.ChosenCodec();
        ASSERT_NE(chosen, nullptr);
        if (c.chosenName != nullptr) {
            EXPECT_EQ(chosen->GetName(), c.chosenName);
        } else {
            // With no match, the chosen codec is the head of the frame's codec list.
            EXPECT_EQ(chosen, Frame().GetCodecList());
        }
        auto* combo = qobject_cast<QComboBox*>(view.GetDlgItem(1008));
        EXPECT_EQ(combo->currentText().toStdString(), chosen->GetName());
        Frame().Invoke(ID_SAVE_DEFAULT_SETTINGS);
        EXPECT_EQ(settings->values[Pref::Compression],
                  c.savedFlavor != nullptr ? c.savedFlavor : std::to_string(chosen->GetFlavor()));
        // The program is torn down, so the next case starts a fresh one on its own store.
        m_app.reset();
    }
}

} // namespace

namespace {

TEST_F(ViewTest, TheEditCommandsActOnTheFocusedFormEditOnly) {
    CTesselView& view = Start();
    Type(1004, "Some Title");
    QLineEdit* title = Edit(1004);
    // The caret is at the start with nothing selected, yet copy, cut and paste are all offered.
    title->setCursorPosition(0);
    // Any focused form edit may copy, cut and paste, with or without a selection.
    for (CommandId id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE})
        EXPECT_TRUE(Frame().QueryState(id).IsEnabled()) << id;
    EXPECT_TRUE(Frame().QueryState(ID_EDIT_UNDO).IsEnabled());
    title->selectAll();
    // Cut followed by paste carries the whole title through the clipboard and back.
    Frame().Invoke(ID_EDIT_CUT);
    EXPECT_TRUE(title->text().isEmpty());
    Frame().Invoke(ID_EDIT_PASTE);
    EXPECT_EQ(title->text(), QStringLiteral("Some Title"));
    // With focus on the compression combo box, none of the four edit commands stay enabled.
    view.GetDlgItem(1008)->setFocus();
    QApplication::processEvents();
    for (CommandId id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO}) {
        EXPECT_FALSE(Frame().QueryState(id).IsEnabled()) << id;
    }
}

TEST_F(ViewTest, ADestinationThatCannotBeWrittenIsReportedAsSuchAndNotTouched) {
    // A path under the Linux per-process directory, where a file normally cannot be created.
    const std::string destination = "/proc/self/talk.qd";
    // The test is skipped only when the directory is writable and the file already exists.
    if (::access("/proc/self", W_OK) == 0 && ::access(destination.c_str(), F_OK) == 0) GTEST_SKIP();
    CTesselView& view = Start();
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(BuzzSignal(800, 8000), 8000)));
    EnterPath(1020, destination);
    ClearBoxes();
    Frame().Invoke(ID_START_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return !Frame().IsEncoding() && !view.Engine().IsEncoding(); }));
    // The failure is reported as a write error naming the path, and no other box is shown.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not write file " + destination + "."}));
}

} // namespace
