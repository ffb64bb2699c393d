// The window and display preferences: read at the start with their ranges, stored at the close.
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "AppFixture.h"
#include "settings/Preferences.h"

namespace {

// Returns a new store filled with the given preference values, ready to pass to Start.
MemorySettings* With(std::initializer_list<std::pair<const int, std::string>> values) {
    auto* settings = new MemorySettings;
    settings->values = values;
    return settings;
}

// Keeps only the last text written for each index, so a key written twice in one close is compared
// once.
std::map<int, std::string> Written(const MemorySettings& settings) {
    std::map<int, std::string> written;
    for (const auto& [index, text] : settings.writes) written[index] = text;
    return written;
}

TEST_F(AppTest, TheStopTimeOutKeepsItsRange) {
    // Stored texts from 100 to 300000 are kept as they are; everything else falls back to 3000.
    // For example, "99", "300001", "-5" and "" all read as 3000.
    const std::pair<const char*, std::uint32_t> cases[] = {{"99", 3000},     {"100", 100}, {"300000", 300000},
                                                           {"300001", 3000}, {"-5", 3000}, {"", 3000}};
    for (const auto& [stored, expected] : cases) {
        CMainFrame& frame = Start(With({{Pref::TimeOut, stored}}));
        EXPECT_EQ(frame.StopTimeout(), expected) << stored;
        // Drops the app so the next Start reads that case's own settings.
        m_app.reset();
    }
}

TEST_F(AppTest, NoStoredSizeAsksTheViewToFitTheWindow) {
    // A zero width counts as no stored size, even though X, Y and Height are all set.
    CMainFrame& frame = Start(With({{Pref::X, "10"}, {Pref::Y, "10"}, {Pref::Width, "0"}, {Pref::Height, "300"}}));
    EXPECT_TRUE(frame.FitWindowToView());
}

TEST_F(AppTest, AStoredPlacementIsKeptOnTheScreen) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // X lies one pixel past the screen's right edge and the width is 500 pixels wider than the
    // screen; the frame must pull both back.
    CMainFrame& frame = Start(With({{Pref::X, std::to_string(screen.width() + 1)},
                                    {Pref::Y, "20"},
                                    {Pref::Width, std::to_string(screen.width() + 500)},
                                    {Pref::Height, "400"}}));
    EXPECT_FALSE(frame.FitWindowToView());
    // Expected: x moved to 0 and the width cut to the screen's width, while Y (20) and Height
    // (400) already fit and stay as stored.
    EXPECT_EQ(frame.pos().x(), 0);
    EXPECT_EQ(frame.pos().y(), 20);
    EXPECT_EQ(frame.width(), screen.width());
    EXPECT_EQ(frame.height(), 400);
}

TEST_F(AppTest, TheBarsAndTheDisplayComeFromThePreferences) {
    // A stored "0" hides each bar, and DisableDecoder "1" starts the frame with its display off.
    CMainFrame& frame =
        Start(With({{Pref::ShowToolBar, "0"}, {Pref::ShowStatusBar, "0"}, {Pref::DisableDecoder, "1"}}));
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    EXPECT_FALSE(frame.statusBar()->isVisible());
    EXPECT_TRUE(frame.IsDisplayOff());
}

TEST_F(AppTest, ACommandLineTurnsTheDisplayOff) {
    // The app is built by hand rather than through Start so that InitInstance receives a command
    // line.
    m_settings = new MemorySettings;
    m_app = std::make_unique<CEncoderApp>(m_settings, StandInViews());
    // The first argument after the program is the source and the second the settings file; a
    // fourth is ignored, and a name with a blank stays whole.
    ASSERT_TRUE(m_app->InitInstance({QStringLiteral("encoder"), QStringLiteral("My Take.WAV"),
                                     QStringLiteral("batch.ini"), QStringLiteral("ignored")}));
    EXPECT_TRUE(m_app->StartedWithCommandLine());
    EXPECT_EQ(m_app->SourcePath(), "My Take.WAV");
    EXPECT_EQ(m_app->SettingsPath(), "batch.ini");
    // Even with empty stored preferences, a run started from the command line has its display off.
    EXPECT_TRUE(m_app->MainFrame()->IsDisplayOff());
}

TEST_F(AppTest, TheCloseStoresThePlacementAndTheSwitches) {
    CMainFrame& frame = Start(With({{Pref::X, "30"}, {Pref::Y, "40"}, {Pref::Width, "500"}, {Pref::Height, "350"}}));
    // Both commands flip a switch; the expected writes below show the toolbar stored as hidden and
    // DisableDecoder as "1".
    frame.Invoke(ID_VIEW_TOOLBAR);
    frame.Invoke(ID_SHOW_AUDIO_SIGNAL);
    // Forgets the writes made during start-up so that only the close's writes are compared.
    m_settings->writes.clear();
    EXPECT_TRUE(frame.close());
    // A normal window stores Maximize "0", its four placement values and every switch, including
    // the default time-out of 3000.
    EXPECT_EQ(Written(*m_settings), (std::map<int, std::string>{{Pref::Maximize, "0"},
                                                                {Pref::X, "30"},
                                                                {Pref::Y, "40"},
                                                                {Pref::Width, "500"},
                                                                {Pref::Height, "350"},
                                                                {Pref::DisableDecoder, "1"},
                                                                {Pref::ErrorCorrection, "1"},
                                                                {Pref::ShowToolBar, "0"},
                                                                {Pref::ShowStatusBar, "1"},
                                                                {Pref::TimeOut, "3000"}}));
}

TEST_F(AppTest, AMaximizedWindowStoresOnlyThatOfItsPlacement) {
    CMainFrame& frame = Start(With({{Pref::X, "30"}, {Pref::Y, "40"}, {Pref::Width, "500"}, {Pref::Height, "350"}}));
    frame.showMaximized();
    // Lets the window system apply the maximize before isMaximized is read.
    QApplication::processEvents();
    ASSERT_TRUE(frame.isMaximized());
    m_settings->writes.clear();
    frame.close();
    const auto written = Written(*m_settings);
    // A maximized close writes Maximize "1" but none of X, Y, Width or Height, so the last normal
    // placement stays stored; the switches, such as the time-out, are still written.
    EXPECT_EQ(written.at(Pref::Maximize), "1");
    for (int index : {Pref::X, Pref::Y, Pref::Width, Pref::Height}) EXPECT_EQ(written.count(index), 0u) << index;
    EXPECT_EQ(written.count(Pref::TimeOut), 1u);

    m_app.reset();
    // A fresh start from Maximize "1" alone must report and show a maximized window.
    CMainFrame& again = Start(With({{Pref::Maximize, "1"}}));
    EXPECT_TRUE(again.StartsMaximized());
    EXPECT_TRUE(again.isMaximized());
}

TEST_F(AppTest, AMinimizedWindowStoresNoPlacementButTheSwitches) {
    CMainFrame& frame = Start(With({{Pref::X, "30"}, {Pref::Y, "40"}, {Pref::Width, "500"}, {Pref::Height, "350"}}));
    frame.showMinimized();
    QApplication::processEvents();
    // Without a minimized state there is nothing to check, so the test is skipped rather than
    // failed.
    if (!frame.isMinimized()) GTEST_SKIP() << "the platform keeps no minimized state";
    m_settings->writes.clear();
    frame.close();
    const auto written = Written(*m_settings);
    // A minimized close writes neither Maximize nor any placement value, yet it still writes the
    // switches.
    for (int index : {Pref::Maximize, Pref::X, Pref::Y, Pref::Width, Pref::Height}) {
        EXPECT_EQ(written.count(index), 0u) << index;
    }
    EXPECT_EQ(written.count(Pref::ShowToolBar), 1u);
}

TEST_F(AppTest, TheWindowKeepsAMinimumSize) {
    CMainFrame& frame = Start();
    // Asks for 10 by 10 pixels; the frame's minimum size must win.
    frame.resize(10, 10);
    EXPECT_GE(frame.width(), frame.minimumWidth());
    // The minimum must be wider than 100 pixels and taller than the menu bar alone.
    EXPECT_GT(frame.minimumWidth(), 100);
    EXPECT_GT(frame.minimumHeight(), frame.menuBar()->sizeHint().height());
}

TEST_F(AppTest, ABatchRunStoresNothing) {
    CMainFrame& frame = Start();
    frame.SetBatchMode(plat::TRUE);
    m_settings->writes.clear();
    frame.close();
    // In batch mode the close writes no preference at all, not even the switches.
    EXPECT_TRUE(m_settings->writes.empty());
}

} // namespace
