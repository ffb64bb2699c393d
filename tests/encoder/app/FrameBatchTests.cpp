// Batch mode through the main frame and the stand-in view: the command line's run, its wait, its outcome
// and exit status, the termination signals.
#include <QDialog>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>

#include "AppFixture.h"
#include "plat/message_queue.h"
#include "settings/Preferences.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/TemplateDialog.h"

namespace {

class BatchTest : public AppTest {
protected:
    // Starts the application with a command line; what must happen during the batch wait is scheduled
    // before (the wait returns only once the run has ended).
    bool StartBatch(const QStringList& arguments) {
        m_settings = new MemorySettings;
        m_app = std::make_unique<CEncoderApp>(m_settings, StandInViews());
        return m_app->InitInstance(QStringList{QStringLiteral("encoder")} + arguments);
    }
    // Runs act once the stand-in's run has begun.
    void WhenRunning(std::function<void()> act) {
        QTimer::singleShot(10, [this, act] {
            if (m_app && m_app->MainFrame() && View().IsRunning()) {
                act();
            } else {
                WhenRunning(act);
            }
        });
    }
    // Lets posted closes and the stand-in's deferred steps happen.
    static void Settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    bool StoredPlacement() const { return m_settings->values.count(Pref::Width) != 0; }

    TempDir m_files;
    std::string m_source = m_files.WriteText("talk.wav", "RIFF");
};

TEST_F(BatchTest, ARunThatEndsCompleteClosesTheWindowStoresNothingAndExitsZero) {
    WhenRunning([this] { View().EndRun(plat::TRUE); });
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_source), QStringLiteral("news.ini")}));
    CMainFrame& frame = *m_app->MainFrame();
    EXPECT_EQ(View().SourceFile(), m_source);
    EXPECT_EQ(View().RunsStarted(), 1);
    EXPECT_EQ(View().BatchSettingsPath(), std::filesystem::current_path().string() + "/news.ini");
    EXPECT_TRUE(frame.IsDisplayOff());
    EXPECT_FALSE(frame.IsRunUnderway());
    Settle();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(StoredPlacement());
    EXPECT_EQ(m_app->ExitStatus(0), 0);
}

// Nobody watches a batch run on the offscreen platform: no window of it is drawn, where a start without a
// command line draws its window.
TEST_F(BatchTest, ABatchRunOffscreenDrawsNoWindow) {
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) ++paints;
            return false;
        }
    } count;
    QApplication::instance()->installEventFilter(&count);
    WhenRunning([this] { View().EndRun(plat::TRUE); });
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_source)}));
    Settle();
    EXPECT_EQ(count.paints, 0);
    m_app.reset();
    Start();
    Settle();
    EXPECT_GT(count.paints, 0);
    QApplication::instance()->removeEventFilter(&count);
}

TEST_F(BatchTest, ARunThatEndsIncompleteExitsNonZero) {
    WhenRunning([this] { View().EndRun(plat::FALSE); });
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_source)}));
    EXPECT_EQ(View().BatchSettingsPath(), ""); // no settings file: none is read
    Settle();
    EXPECT_FALSE(m_app->MainFrame()->isVisible());
    EXPECT_EQ(m_app->ExitStatus(0), 1);
}

TEST_F(BatchTest, ASourceThatCannotBeSetStartsNoRunAndClosesAtOnce) {
    for (const QString& source : {QString::fromStdString(m_files.File("missing.wav")), QString()}) {
        ASSERT_TRUE(StartBatch({source}));
        EXPECT_EQ(View().BatchPreparations(), 1);
        EXPECT_EQ(View().RunsStarted(), 0);
        Settle();
        EXPECT_FALSE(m_app->MainFrame()->isVisible());
        EXPECT_EQ(m_app->ExitStatus(0), 1);
        m_app.reset();
    }
}

TEST_F(BatchTest, TheWaitDispatchesEachTimerMessageAsItComes) {
    // A 10 ms timer of the platform, as the run's own: the frame's throttled pump would let one through per
    // 750 ms; a blocking wait takes nearly every one.
    static int ticks = 0;
    ticks = 0;
    const plat::UINT_PTR timer =
        plat::SetTimer(nullptr, 0, 10, [](plat::HWND, plat::UINT, plat::UINT_PTR, plat::DWORD) { ++ticks; });
    WhenRunning([this] { QTimer::singleShot(400, [this] { View().EndRun(plat::TRUE); }); });
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_source)}));
    plat::KillTimer(nullptr, timer);
    EXPECT_GE(ticks, 10);
}

TEST_F(BatchTest, TheWaitEndsWhenTheApplicationQuits) {
    WhenRunning([] { plat::PostQuitMessage(3); });
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_source)}));
    EXPECT_TRUE(View().IsRunning()); // nothing ended the run: the quit ended the wait
    // The quit stays for the program's own loop.
    plat::MSG msg{};
    ASSERT_TRUE(plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    View().EndRun(plat::FALSE);
}

TEST_F(BatchTest, ASignalStopsTheRunAndTheWindowClosesOnceTheRunHasEnded) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        WhenRunning([signal] {
            std::raise(signal);
            std::raise(signal); // a further signal changes nothing
        });
        ASSERT_TRUE(StartBatch({QString::fromStdString(m_source)}));
        CMainFrame& frame = *m_app->MainFrame();
        EXPECT_FALSE(View().IsRunning());
        EXPECT_FALSE(frame.IsRunUnderway());
        EXPECT_TRUE(frame.IsBatchMode());
        Settle();
        EXPECT_FALSE(frame.isVisible());
        EXPECT_FALSE(StoredPlacement());
        EXPECT_EQ(m_app->ExitStatus(0), 1);
        m_app.reset();
    }
}

// A signal while the batch run's set-up takes its files: no run begins, and the program ends as after a
// run that did not complete.
TEST_F(BatchTest, ASignalDuringTheSetUpStartsNoRun) {
    CStandInView::whileBatchPreparing = [] { std::raise(SIGTERM); };
    const bool made = StartBatch({QString::fromStdString(m_source)});
    CStandInView::whileBatchPreparing = nullptr;
    ASSERT_TRUE(made);
    EXPECT_EQ(View().BatchPreparations(), 1);
    EXPECT_EQ(View().RunsStarted(), 0);
    Settle();
    EXPECT_FALSE(m_app->MainFrame()->isVisible());
    EXPECT_FALSE(StoredPlacement());
    EXPECT_EQ(m_app->ExitStatus(0), 1);
}

// The window takes a signal (a logout) as its Close command: it closes and stores its preferences.
TEST_F(AppTest, ASignalToTheWindowEndsItAsItsCloseCommandDoes) {
    for (int signal : {SIGTERM, SIGHUP}) {
        CMainFrame& frame = Start();
        std::raise(signal);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_FALSE(frame.isVisible()) << signal;
        EXPECT_NE(m_settings->values.count(Pref::Width), 0u) << signal;
        m_app.reset();
    }
}

TEST_F(BatchTest, ASignalWhileTheRunsEndStepsGoOnClosesTheWindowOnlyAfterThem) {
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_files.File("missing.wav"))}));
    CMainFrame& frame = *m_app->MainFrame();
    Settle();
    // A run the user starts in the window: its end steps outlast the stop.
    frame.show();
    frame.Invoke(ID_START_ENCODING);
    QApplication::processEvents();
    ASSERT_TRUE(View().IsRunning());
    frame.Invoke(ID_STOP_ENCODING);
    frame.OnTerminationSignal();
    EXPECT_TRUE(frame.isVisible());
    frame.OnTerminationSignal();
    Settle();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(BatchTest, EachSignalCancelsTheDialogsOpenThen) {
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_files.File("missing.wav"))}));
    CMainFrame& frame = *m_app->MainFrame();
    frame.OnTerminationSignal();
    // A question asked after the first signal, as by a run's end steps; the user signals again.
    for (int i = 0; i < 2; ++i) {
        QDialog question(&frame);
        QTimer::singleShot(0, &frame, [&frame] { frame.OnTerminationSignal(); });
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, &question, &QDialog::accept);
        rescue.start(30000);
        EXPECT_EQ(question.exec(), QDialog::Rejected) << "signal " << i + 2;
    }
}

TEST_F(BatchTest, AfterASignalATemplateDialogOpenedLaterIsCancelledUnasked) {
    ASSERT_TRUE(StartBatch({QString::fromStdString(m_files.File("missing.wav"))}));
    CMainFrame& frame = *m_app->MainFrame();
    frame.OnTerminationSignal();
    static constexpr ControlTemplate kControls[] = {{1, ControlKind::DefPushButton, "OK", WS_TABSTOP, {7, 7, 50, 14}}};
    static constexpr DialogTemplate kDialog{100, "Later Question", "Sans", 8, 64, 28, kControls};
    CTemplateDialog question(kDialog, &frame);
    // Were it run, this would answer it.
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, &question, &QDialog::accept);
    rescue.start(30000);
    testing::internal::CaptureStderr();
    const int result = question.DoModal();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, static_cast<int>(ID_CANCEL));
    EXPECT_NE(err.find("Later Question: cancelled"), std::string::npos) << err;
}

TEST_F(AppTest, AStartStoppedBeforeItReachedTheViewIsDropped) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_START_ENCODING);
    frame.Invoke(ID_STOP_ENCODING);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(View().RunsStarted(), 0);
    EXPECT_FALSE(frame.IsRunUnderway());
    EXPECT_FALSE(frame.IsStopRequested());
}

} // namespace
