// The throttled message pump, the blocking wait and the stop time-out question.
#include <QTimer>
#include <chrono>
#include <ctime>
#include <thread>

#include "AppFixture.h"
#include "settings/Preferences.h"

namespace {

// After a dispatch, a pump within the throttle interval returns true but delivers nothing. The
// timeline here: the pump at 800 ms delivers, the one 100 ms later delivers nothing, and the one
// 700 ms after that delivers the queued timer.
TEST_F(AppTest, TwoPumpsWithinTheThrottleDispatchOnlyInTheFirst) {
    CMainFrame& frame = Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // past any dispatch of the start
    int delivered = 0;
    QTimer::singleShot(0, &frame, [&delivered] { ++delivered; });
    EXPECT_TRUE(frame.PumpMessages());
    EXPECT_EQ(delivered, 1);
    QTimer::singleShot(0, &frame, [&delivered] { ++delivered; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(frame.PumpMessages());
    // The second timer is still pending rather than lost, as the third pump shows.
    EXPECT_EQ(delivered, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_TRUE(frame.PumpMessages());
    EXPECT_EQ(delivered, 2);
}

TEST_F(AppTest, AWaitForAStateChangeSleepsOnTheEventLoop) {
    CMainFrame& frame = Start();
    bool changed = false;
    QTimer::singleShot(400, &frame, [&changed] { changed = true; });
    // std::clock counts the process's processor time and steady_clock counts wall time; comparing
    // the two tells a sleeping wait from a spinning one.
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    while (!changed) {
        frame.PumpMessages();
        // Blocks for up to 50 ms waiting for an event instead of returning at once.
        frame.WaitForMessages(50);
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const auto wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(wallMs, 350);
    // Over the roughly 400 ms wait, less than half of the wall time may be spent on the processor.
    EXPECT_LT(cpuMs, 0.5 * static_cast<double>(wallMs)) << "a spinning wait";
}

TEST_F(AppTest, AStoppedRunPastItsTimeOutAsksAndCancelWithdrawsTheStop) {
    auto* settings = new MemorySettings;
    // 100 ms is the smallest time-out the frame keeps, which keeps the sleeps below short.
    settings->values[Pref::TimeOut] = "100";
    CMainFrame& frame = Start(settings);
    frame.Invoke(ID_START_ENCODING);
    QApplication::processEvents(); // the run begins in the view
    frame.Invoke(ID_STOP_ENCODING);
    frame.CheckStopTimeout(); // within the time-out: no question
    EXPECT_TRUE(plat::RecordedMessageBoxes().shown.empty());

    // Answers for the next two boxes, in order: Retry first, then Cancel.
    plat::RecordedMessageBoxes().answers = {plat::IDRETRY, plat::IDCANCEL};
    // Sleeps past the 100 ms time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    frame.CheckStopTimeout();
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    const plat::MessageBoxRequest& box = plat::RecordedMessageBoxes().shown[0];
    EXPECT_EQ(box.caption, "Quendel Encoder Error");
    EXPECT_EQ(box.style, plat::MB_RETRYCANCEL);
    EXPECT_EQ(box.owner, frame.GetSafeHwnd());
    EXPECT_EQ(box.text.rfind("Encoding process is not finished.", 0), 0u);
    // Retry keeps the stop request and starts the time-out again.
    EXPECT_TRUE(frame.IsStopRequested());
    frame.CheckStopTimeout(); // Retry started the time-out again
    EXPECT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);

    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    frame.CheckStopTimeout();
    EXPECT_EQ(plat::RecordedMessageBoxes().shown.size(), 2u);
    // Cancel withdraws the stop request, so the run is no longer being stopped.
    EXPECT_FALSE(frame.IsStopRequested());
}

} // namespace
