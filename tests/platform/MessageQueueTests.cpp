/*
 * Tests the plat layer's message queue, which runs on Qt: posting and filtered peeking, direct
 * SendMessage, timers, window creation and destruction, class registration, quit messages,
 * registered message targets and GetMessage waits. Each test makes sure the test application
 * exists and drains pending messages before and after. Windows come from LogWindows, whose
 * procedure logs each message and can be given an answer function that marks a message handled and
 * returns its result.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <thread>

#include "plat/message_queue.h"
#include "plat/message_target.h"
#include "plat/window.h"
#include "test_app.h"

using namespace plat;
using plat_test::DispatchPending;
using plat_test::Logged;
using plat_test::LogWindows;

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::App();
        DispatchPending();
    }
    void TearDown() override { DispatchPending(); }
    LogWindows windows{"QueueTestWindow"};
};

// Blocks the thread without looking at the queue, so timers come due unseen.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time; the result is in milliseconds.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

TEST_F(MessageQueueTest, PostedMessagesArriveInOrderAndFiltersLeaveTheRest) {
    HWND a = windows.Create();
    HWND b = windows.Create();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(PostMessage(a, WM_USER + 1, 1, 10));
    EXPECT_TRUE(PostMessage(b, WM_USER + 2, 2, 20));
    EXPECT_TRUE(PostMessage(a, WM_USER + 3, 3, 30));
    // A thread message has no window and so never appears in the windows' traffic, but
    // DispatchPending still removes it, as the last peek shows.
    EXPECT_TRUE(PostMessage(nullptr, WM_USER + 4, 4, 40)); // for the thread itself

    MSG msg;
    // Filtering on b finds its message behind a's first one; PM_NOREMOVE leaves it queued.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // The message range pulls WM_USER + 3 ahead of older messages, which is why it heads the
    // expected traffic.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    DispatchMessage(&msg);

    ASSERT_TRUE(DispatchPending());
    const std::vector<Logged> expected{{a, WM_USER + 3, 3, 30}, {a, WM_USER + 1, 1, 10}, {b, WM_USER + 2, 2, 20}};
    EXPECT_EQ(windows.Traffic(), expected);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueueTest, SendMessageCallsTheProcedureDirectlyAndReentrantly) {
    HWND w = windows.Create();
    std::vector<int> order;
    // Each level sends the next until wParam reaches 3, which returns 100; unwinding adds one at
    // each level, giving 101 and then 102, and records -2 and -1 on the way back.
    windows.answer = [&](HWND h, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_USER) return 0;
        *handled = true;
        order.push_back(static_cast<int>(wp));
        if (wp < 3) {
            const LRESULT inner = SendMessage(h, WM_USER, wp + 1, 0);
            order.push_back(-static_cast<int>(wp));
            return inner + 1;
        }
        return 100;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 1, 0), 102);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, -2, -1}));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)); // nothing went through the queue

    DestroyWindow(w);
    // Sending to a destroyed window returns 0 and posting to it fails.
    EXPECT_EQ(SendMessage(w, WM_USER, 1, 0), 0);
    EXPECT_FALSE(PostMessage(w, WM_USER, 1, 0));
}

TEST_F(MessageQueueTest, TimerGivesOneMessageAfterABlockedLoopNotABacklog) {
    HWND w = windows.Create();
    // A timer on a window keeps the id the caller chose.
    ASSERT_EQ(SetTimer(w, 7, 50, nullptr), 7u);
    SleepMs(300); // six periods without looking at the queue
    ASSERT_TRUE(DispatchPending());
    auto timerMessages = [&] {
        int n = 0;
        for (const Logged& l : windows.Traffic()) n += l.message == WM_TIMER && l.wParam == 7;
        return n;
    };
    // Six periods passed unseen, yet only one WM_TIMER is delivered.
    EXPECT_EQ(timerMessages(), 1);
    SleepMs(60);
    ASSERT_TRUE(DispatchPending());
    EXPECT_EQ(timerMessages(), 2);
    EXPECT_TRUE(KillTimer(w, 7));
    SleepMs(60);
    ASSERT_TRUE(DispatchPending());
    EXPECT_EQ(timerMessages(), 2);
    // The timer is already gone, so a second kill fails.
    EXPECT_FALSE(KillTimer(w, 7));
}

// A global, because a timer procedure is a plain function pointer with no captures.
std::vector<UINT_PTR> g_procTicks;
void RecordTick(HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER) g_procTicks.push_back(id);
}

TEST_F(MessageQueueTest, TimerProcedureRunsForThreadTimersAndNestedLoopsSeeTheTimer) {
    g_procTicks.clear();
    const UINT_PTR id = SetTimer(nullptr, 139, 10, RecordTick);
    ASSERT_NE(id, 0u);
    // Asking again for the same id on a thread timer still gives a new, different id.
    const UINT_PTR other = SetTimer(nullptr, 139, 10, RecordTick);
    EXPECT_NE(other, id);
    KillTimer(nullptr, other);

    // A handler that waits in a nested loop still gets timer messages there. The loop waits for two of them,
    // within a limit far beyond two periods that only a timer the nested loop never sees would reach.
    HWND w = windows.Create();
    windows.answer = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_USER) return 0;
        *handled = true;
        const DWORD start = GetTickCount();
        while (g_procTicks.size() < 2 && GetTickCount() - start < 5000) DispatchPending();
        return 0;
    };
    PostMessage(w, WM_USER, 0, 0);
    // This dispatch runs the handler, whose nested loop is where the timer procedure must run.
    DispatchPending();
    EXPECT_GE(g_procTicks.size(), 2u);
    for (UINT_PTR t : g_procTicks) EXPECT_EQ(t, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(MessageQueueTest, CreationMessagesAndRefusals) {
    struct Case {
        UINT refuse; // the creation message whose answer refuses the window, 0 for none
        bool created;
        std::vector<UINT> messages;
    };
    // Refusing WM_CREATE with -1 still sends WM_DESTROY and WM_NCDESTROY; refusing WM_NCCREATE
    // with FALSE sends only WM_NCDESTROY.
    const Case cases[] = {
        {0, true, {WM_NCCREATE, WM_CREATE}},
        {WM_CREATE, false, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
        {WM_NCCREATE, false, {WM_NCCREATE, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        windows.log.clear();
        int param = 0;
        void* seen = nullptr;
        windows.answer = [&](HWND h, UINT m, WPARAM, LPARAM lp, bool* handled) -> LRESULT {
            if (m == WM_NCCREATE) {
                seen = reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams;
                // Stores the creation parameter in the window's extra bytes during WM_NCCREATE,
                // before CreateWindowEx returns.
                SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(seen));
            }
            if (m != c.refuse) return 0;
            *handled = true;
            return m == WM_CREATE ? -1 : FALSE;
        };
        HWND w = windows.Create(nullptr, &param);
        EXPECT_EQ(w != nullptr, c.created) << c.refuse;
        EXPECT_EQ(seen, &param);
        std::vector<UINT> messages;
        for (const Logged& l : windows.log) messages.push_back(l.message);
        EXPECT_EQ(messages, c.messages) << c.refuse;
        if (w) {
            EXPECT_EQ(GetWindowLongPtr(w, 0), reinterpret_cast<LONG_PTR>(&param)); // 4 extra bytes hold a pointer
            EXPECT_EQ(GetWindowLongPtr(w, 8), 0);
            EXPECT_TRUE(DestroyWindow(w));
            EXPECT_FALSE(IsWindow(w));
        }
    }
    // Creating a window of an unregistered class fails.
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessageQueueTest, RegisteringAClassTwiceFailsUntilItsWindowsAreGone) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "queuetestwindow"; // names compare without regard to case
    // A second registration under the fixture's class name fails, because names compare without
    // regard to case.
    EXPECT_EQ(RegisterClass(&wc), 0);
    HWND w = windows.Create();
    // A class cannot be unregistered while a window of it exists.
    EXPECT_FALSE(UnregisterClass("QueueTestWindow", nullptr));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("QueueTestWindow", nullptr));
    EXPECT_NE(RegisterClass(&wc), 0);
    EXPECT_TRUE(UnregisterClass("queuetestwindow", nullptr));
}

TEST_F(MessageQueueTest, QuitComesAfterPostedMessagesAndIsNotDispatched) {
    HWND w = windows.Create();
    windows.answer = [&](HWND h, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_TIMER) KillTimer(h, wp); // one tick, however slowly the test runs
        if (m == WM_USER && wp == 1) {
            PostQuitMessage(3);
            PostMessage(h, WM_USER, 2, 0);
            *handled = true;
        }
        return 0;
    };
    SetTimer(w, 1, 10, nullptr);
    SleepMs(20); // the timer is due as well
    PostMessage(w, WM_USER, 1, 0);
    MSG quit{};
    // DispatchPending stops at WM_QUIT and hands it back: the WM_USER posted after the quit is
    // still dispatched first, and the due timer is left for later.
    EXPECT_FALSE(DispatchPending(&quit));
    EXPECT_EQ(quit.message, WM_QUIT);
    EXPECT_EQ(quit.wParam, 3u);
    const std::vector<Logged> expected{{w, WM_USER, 1, 0}, {w, WM_USER, 2, 0}};
    EXPECT_EQ(windows.Traffic(), expected);
    EXPECT_TRUE(DispatchPending()); // the quit was taken; the timer follows
    ASSERT_EQ(windows.Traffic().size(), 3u);
    EXPECT_EQ(windows.Traffic().back().message, WM_TIMER);
}

TEST_F(MessageQueueTest, DestroyingAWindowDestroysOwnedOnesFirstAndDropsItsMessages) {
    HWND owner = windows.Create();
    HWND owned = windows.Create(owner);
    SetTimer(owner, 5, 10, nullptr);
    PostMessage(owner, WM_USER, 0, 0);
    PostMessage(owned, WM_USER, 0, 0);
    windows.answer = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        if (m == WM_DESTROY && h == owner) PostMessage(owner, WM_USER, 9, 0); // still a window here
        return 0;
    };
    windows.log.clear();
    // The owned window is destroyed first, each window getting WM_DESTROY and then WM_NCDESTROY.
    EXPECT_TRUE(DestroyWindow(owner));
    const std::vector<Logged> expected{{owned, WM_DESTROY, 0, 0},
                                       {owned, WM_NCDESTROY, 0, 0},
                                       {owner, WM_DESTROY, 0, 0},
                                       {owner, WM_NCDESTROY, 0, 0}};
    EXPECT_EQ(windows.log, expected);
    SleepMs(20);
    // The posted messages, the one posted during WM_DESTROY and the timer all belonged to
    // destroyed windows and are dropped, so the log stays unchanged.
    EXPECT_TRUE(DispatchPending());
    EXPECT_EQ(windows.log, expected);
    EXPECT_FALSE(DestroyWindow(owner));
    // A destroyed window cannot take a timer.
    EXPECT_EQ(SetTimer(owner, 5, 10, nullptr), 0u);
}

// Logs each message it receives and answers WM_USER + 5 with wParam + 1.
class CountingTarget final : public MessageTarget {
public:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM) override {
        messages.push_back(message);
        if (message == WM_TIMER) KillTimer(window, wParam); // one tick, however slowly the test runs
        return message == WM_USER + 5 ? static_cast<LRESULT>(wParam) + 1 : 0;
    }
    std::vector<UINT> messages;
};

TEST_F(MessageQueueTest, RegisteredTargetIsReachedByHandle) {
    CountingTarget target;
    // The returned handle routes messages to the target; destroying it delivers WM_DESTROY and
    // WM_NCDESTROY to the target and removes the link.
    HWND view = RegisterMessageTarget(&target);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetMessageTarget(view), &target);
    EXPECT_EQ(SendMessage(view, WM_USER + 5, 41, 0), 42);
    PostMessage(view, WM_COMMAND, 135, 0);
    SetTimer(view, 1, 10, nullptr);
    SleepMs(15);
    DispatchPending();
    DestroyWindow(view);
    EXPECT_EQ(target.messages, (std::vector<UINT>{WM_USER + 5, WM_COMMAND, WM_TIMER, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(GetMessageTarget(view), nullptr);
}

TEST_F(MessageQueueTest, QtEventLoopDispatchesPostsFromAnyThreadAndTimers) {
    HWND w = windows.Create();
    const DWORD start = GetTickCount();
    SetTimer(w, 3, 10, nullptr);
    std::thread poster([w] {
        for (WPARAM i = 0; i < 50; ++i) PostMessage(w, WM_USER, i, 0);
    });
    // Joined before the loop runs, so all 50 posts are already queued.
    poster.join();
    QEventLoop loop;
    // The Qt loop runs for 100 ms, and the plat queue's messages and timers are dispatched inside
    // it.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    KillTimer(w, 3);
    const DWORD elapsed = GetTickCount() - start;
    std::vector<WPARAM> posted;
    int timers = 0;
    for (const Logged& l : windows.Traffic()) {
        if (l.message == WM_USER) posted.push_back(l.wParam);
        timers += l.message == WM_TIMER;
    }
    ASSERT_EQ(posted.size(), 50u);
    for (WPARAM i = 0; i < 50; ++i) EXPECT_EQ(posted[i], i);
    EXPECT_GE(timers, 1);
    // For example, 120 ms elapsed allows at most 13 timer messages.
    EXPECT_LE(timers, static_cast<int>(elapsed / 10 + 1)); // never more than one per period
}

TEST_F(MessageQueueTest, GetMessageWaitsForTheNextTimer) {
    HWND w = windows.Create();
    const DWORD start = GetTickCount();
    SetTimer(w, 2, 30, nullptr);
    MSG msg;
    // GetMessage blocks until the 30 ms timer is due; 25 ms leaves slack for tick granularity.
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(GetTickCount() - start, 25u);
    KillTimer(w, 2);
    PostQuitMessage(0);
    // GetMessage returns false once it takes WM_QUIT.
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
}

// Waiting for a timer after messages went through must sleep, not spin the processor.
TEST_F(MessageQueueTest, GetMessageSleepsWhileWaitingAfterAPost) {
    HWND w = windows.Create();
    PostMessage(w, WM_USER + 1, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    DispatchMessage(&msg);
    SetTimer(w, 3, 200, nullptr);
    // The thread's own processor time: other threads and other programs on the machine add nothing.
    const double cpuStart = ThreadCpuMs();
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    // Waiting 200 ms for the timer may use under 40 ms of this thread's processor time.
    EXPECT_LT(ThreadCpuMs() - cpuStart, 40.0);
    KillTimer(w, 3);
}

} // namespace
