/*
 * These tests cover the two message pumps, DispatchPendingMessages and WaitAndDispatchMessages, on
 * the platform queue, and the hidden internal window. A test window class records every message
 * from WM_USER upward into one shared list. Each test posts messages and compares the order in
 * which they were dispatched. SetUp first drains whatever earlier tests left, then clears the list
 * and registers the class. TearDown destroys the window and unregisters the class, so the next
 * SetUp can register the same name again.
 */
#include <vector>

#include "PlayerFixture.h"
#include "plat/window.h"

using namespace plat;
using player_test::CpuMs;

namespace {

// A function-local static lets the window procedure, a plain function pointer with no context,
// share one list with the tests.
std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
}

LRESULT Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only messages from WM_USER upward are recorded, so messages the platform itself sends to the
    // window cannot disturb the comparisons.
    if (message >= WM_USER) Seen().push_back(message);
    return DefWindowProc(window, message, wParam, lParam);
}

class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Pending messages from earlier tests are dispatched before the clear, so they never
        // appear in this test's list.
        DispatchPendingMessages();
        Seen().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = &Record;
        wc.lpszClassName = "PumpTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        window = CreateWindow("PumpTestWindow", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        UnregisterClass("PumpTestWindow", nullptr);
    }
    HWND window = nullptr;
};

TEST_F(MessagePumpTest, DispatchesEverythingPending) {
    PostMessage(window, WM_USER + 1, 0, 0);
    PostMessage(window, WM_USER + 2, 0, 0);
    // TRUE means no WM_QUIT was met. The PM_NOREMOVE peek below then shows that nothing is left
    // queued.
    EXPECT_EQ(DispatchPendingMessages(), TRUE);
    EXPECT_EQ(Seen(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagePumpTest, TheQuitMessageStopsThePumpAndIsPostedAgain) {
    PostMessage(window, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessage(window, WM_USER + 2, 0, 0);
    // The pump dispatches both posted messages, the one posted after the quit included, and then
    // returns FALSE.
    EXPECT_EQ(DispatchPendingMessages(), FALSE);
    EXPECT_EQ(Seen(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // The program's own loop still sees it, and so does the next pump.
    EXPECT_EQ(DispatchPendingMessages(), FALSE);
    EXPECT_EQ(WaitAndDispatchMessages(100), FALSE);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    // The reposted quit keeps its exit code, 7, in wParam.
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MessagePumpTest, TheWaitBlocksUntilItsTimeOutWithoutSpinning) {
    const DWORD start = GetTickCount();
    const double cpu = CpuMs();
    EXPECT_EQ(WaitAndDispatchMessages(150), TRUE);
    const DWORD took = GetTickCount() - start;
    // The lower bound shows the whole timeout was waited. The CPU check shows the thread blocked
    // rather than polled: under 30 ms of thread time for a 150 ms wait.
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 2000u);
    EXPECT_LT(CpuMs() - cpu, 30.0) << "the wait spins";
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "its timer outlived the wait";
}

TEST_F(MessagePumpTest, TheWaitEndsWithTheFirstMessage) {
    // This is static because a lambda without captures is needed to convert to the timer
    // callback's function-pointer type.
    static HWND target;
    target = window;
    const UINT_PTR timer =
        SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) { PostMessage(target, WM_USER + 3, 0, 0); });
    const DWORD start = GetTickCount();
    EXPECT_EQ(WaitAndDispatchMessages(5000), TRUE);
    KillTimer(nullptr, timer);
    // The timer posts after about 30 ms, so a return well under the 5000 ms timeout shows the wait
    // ended with that message.
    EXPECT_LT(GetTickCount() - start, 2500u);
    EXPECT_EQ(Seen(), std::vector<UINT>{WM_USER + 3});
}

TEST(InternalWindow, CreatesItsHiddenWindowAndAnswersItsMessages) {
    CInternalWindow w;
    ASSERT_EQ(w.Create(nullptr, nullptr), TRUE);
    ASSERT_NE(w.GetHandle(), nullptr);
    CInternalWindow second;
    // The second Create fails while the first window still holds the class.
    EXPECT_EQ(second.Create(nullptr, nullptr), FALSE); // the class exists already
    for (UINT m : {WM_USER + 205, WM_USER + 206, WM_USER + 207}) EXPECT_EQ(SendMessage(w.GetHandle(), m, 0, 0), 1);
    EXPECT_EQ(SendMessage(w.GetHandle(), MM_WOM_DONE, 0, 0), 0); // no player: nothing to do

    w.PostWakeup();
    // Two wakeups are posted, but the count below expects just one to be queued.
    w.PostWakeup();
    w.PostNotify(1, 2);
    MSG msg;
    int wakeups = 0, notifies = 0;
    // Filtering by the window's handle with PM_REMOVE takes the messages off the queue without
    // dispatching them.
    while (PeekMessage(&msg, w.GetHandle(), 0, 0, PM_REMOVE)) {
        wakeups += msg.message == WM_USER + 205;
        notifies += msg.message == WM_USER + 206 && msg.wParam == 1 && msg.lParam == 2;
    }
    EXPECT_EQ(wakeups, 1);
    EXPECT_EQ(notifies, 1);

    const HWND handle = w.GetHandle();
    w.Destroy();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(w.GetHandle(), nullptr);
    // The class went with it.
    EXPECT_EQ(second.Create(nullptr, nullptr), TRUE);
}

} // namespace
