// Start-up with and without codec plug-ins, in the process and as the program.
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>

#include "AppFixture.h"
#include "ProcessRun.h"
#include "Screenshot.h"
#include "plat/message_target.h"

namespace {

TEST_F(AppTest, WithoutPluginsReportsBothMessagesAndOpensNoWindow) {
    TempDir empty;
    // The plug-in directory points at an empty directory, so no codec library can be found.
    ScopedEnv plugins("QD_PLUGIN_DIR", empty.Path());
    CEncoderApp app(new MemorySettings);
    // Whether each box belongs to the frame, asked while the box is open: the frame goes after it.
    std::vector<bool> ownedByFrame;
    // Only the first box is required to belong to the frame; the second is only counted.
    plat::RecordedMessageBoxes().whileOpen = [&ownedByFrame](const plat::MessageBoxRequest& box) {
        ownedByFrame.push_back(dynamic_cast<CMainFrame*>(plat::GetMessageTarget(box.owner)) != nullptr);
    };
    EXPECT_FALSE(app.InitInstance({QStringLiteral("encoder")}));
    EXPECT_EQ(app.MainFrame(), nullptr);
    // The boxes appear in this order. The blank at the end of the first text belongs to the
    // message.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not find any Quendel Encoder DLLs. ",
                                                    "Failed to create empty document."}));
    ASSERT_EQ(ownedByFrame.size(), 2u);
    EXPECT_TRUE(ownedByFrame[0]);
}

TEST_F(AppTest, WithPluginsShowsReadyAndTheClock) {
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(BoxTexts().empty());
    // Pane 1 holds the ready text and pane 2 the clock; pane 0 is the prompt line tested below.
    EXPECT_EQ(frame.StatusPaneText(1), QStringLiteral("Ready to encode"));
    // Hours run 01 to 12, always two digits, with one blank on each side, matching ClockText
    // below.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ (0[1-9]|1[0-2]):[0-5][0-9] (AM|PM) $"))
                    .match(frame.StatusPaneText(2))
                    .hasMatch())
        << frame.StatusPaneText(2).toStdString();
    // A codec of flavor 1 is loaded from the plug-ins the program finds by default.
    EXPECT_NE(frame.FindCodec(1), nullptr);
    EXPECT_FALSE(m_app->StartedWithCommandLine());
    SaveScreenshot(frame, "main-window");
}

TEST_F(AppTest, AHighlightedCommandShowsItsPromptAndItsButtonItsTip) {
    CMainFrame& frame = Start();
    EXPECT_EQ(frame.StatusPaneText(0), QString());
    // showStatusText puts the action's status tip into the bar as a temporary message, which pane
    // 0 shows. clearMessage empties it again.
    frame.Actions().Find(ID_STOP_ENCODING)->showStatusText(&frame);
    EXPECT_EQ(frame.StatusPaneText(0), QStringLiteral("Stop encoding process/drawing audio signal"));
    frame.statusBar()->clearMessage();
    EXPECT_EQ(frame.StatusPaneText(0), QString());
    const QList<QAction*> buttons = frame.ToolBar()->actions();
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Start encoding"));
    EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Stop encoding/drawing"));
    EXPECT_EQ(buttons[3]->toolTip(), QStringLiteral("Help"));
}

TEST(ClockText, TwelveHourClockWithTwoDigitsAndBlanks) {
    // Hour 0 reads as 12 AM and hour 12 as 12 PM. Single-digit hours are padded with a zero.
    EXPECT_EQ(CMainFrame::ClockText(QTime(0, 5)), QStringLiteral(" 12:05 AM "));
    EXPECT_EQ(CMainFrame::ClockText(QTime(9, 30)), QStringLiteral(" 09:30 AM "));
    EXPECT_EQ(CMainFrame::ClockText(QTime(12, 0)), QStringLiteral(" 12:00 PM "));
    EXPECT_EQ(CMainFrame::ClockText(QTime(23, 59)), QStringLiteral(" 11:59 PM "));
}

TEST(EncoderProgram, HelpPrintsTheCommandLineAndExitsZero) {
    const ProcessResult run = RunProcess(QD_ENCODER_PROGRAM, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: encoder [--] [source-file [settings-file]]"), std::string::npos);
    EXPECT_NE(run.out.find("[Default Settings]"), std::string::npos) << run.out;
    for (const char* key : {"SourceFile", "Title", "Author", "Copyright", "Compression", "Play", "SelectiveRecord",
                            "Velluto", "PlayStream"}) {
        // Each key must start an indented line: a newline and four blanks before it, and a blank
        // after it. A key that only appears inside other text does not match.
        EXPECT_NE(run.out.find(std::string("\n    ") + key + ' '), std::string::npos) << key;
    }
}

TEST(EncoderProgram, WithoutPluginsWritesItsBoxesToStandardErrorAndFails) {
    TempDir config;
    TempDir empty;
    // The configuration directory is redirected to a temporary one, so the run never reads or
    // writes the user's settings.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
    ScopedEnv plugins("QD_PLUGIN_DIR", empty.Path());
    // "-platform offscreen" lets the program start without a display. Its message boxes then go to
    // standard error with the program name as prefix.
    const ProcessResult run = RunProcess(QD_ENCODER_PROGRAM, {"-platform", "offscreen"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("encoder: Quendel Encoder Error: Could not find any Quendel Encoder DLLs. \n"
                           "encoder: Quendel Encoder Error: Failed to create empty document.\n"),
              std::string::npos)
        << run.err;
}

} // namespace
