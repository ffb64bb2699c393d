#include "message_core.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>

namespace plat::detail {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Runs queued messages and due timers from Qt's event loop (the program's main loop and every nested
// loop, such as a modal dialog's), one batch per wake so that Qt's own events are not starved.
class EventPump : public QObject {
public:
    EventPump() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [] { MessageCore::Get().DispatchBatch(); });
    }
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        wakePending.store(false);
        MessageCore::Get().DispatchBatch();
        return true;
    }
    void Arm(int delayMs) { timer_.start(delayMs); }
    void Disarm() { timer_.stop(); }

    std::atomic<bool> wakePending{false};

private:
    QTimer timer_{this};
};

std::mutex g_pumpMutex;
// Never destroyed: a module unloaded by the loader after the exit handlers have run still reaches it.
QPointer<EventPump>& g_pump = *new QPointer<EventPump>;

EventPump* Pump() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    std::lock_guard lock(g_pumpMutex);
    if (!g_pump) {
        auto* pump = new EventPump;
        if (pump->thread() != app->thread()) pump->moveToThread(app->thread());
        pump->setParent(app);
        g_pump = pump;
    }
    return g_pump.data();
}

bool OnEventLoopThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window && m.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

} // namespace

MessageCore& MessageCore::Get() {
    // Never destroyed: a module unloaded at exit, after the exit handlers or from one of them, still
    // destroys its windows and unregisters its classes here.
    static MessageCore& core = *new MessageCore;
    return core;
}

bool IsDue(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

WindowRecord* MessageCore::FindLocked(HWND window) {
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(window));
    return it == windows.end() ? nullptr : it->second.get();
}

bool MessageCore::TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    std::lock_guard lock(mutex);
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!Matches(*it, window, first, last)) continue;
        *msg = *it;
        if (remove) posted.erase(it);
        return true;
    }
    if (quitPending && !window) {
        MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, GetTickCount(), {0, 0}};
        if (Matches(quit, nullptr, first, last)) {
            *msg = quit;
            if (remove) quitPending = false;
            return true;
        }
    }
    const DWORD now = GetTickCount();
    TimerRecord* next = nullptr;
    for (TimerRecord& t : timers) {
        if (!IsDue(now, t.due)) continue;
        MSG m{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
        if (!Matches(m, window, first, last)) continue;
        if (!next || static_cast<std::int32_t>(t.due - next->due) < 0) next = &t;
    }
    if (!next) return false;
    *msg = MSG{next->window, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), now, {0, 0}};
    // The timer's next message comes one period after this one was taken: no backlog builds up.
    if (remove) next->due = now + next->period;
    return true;
}

void MessageCore::RequestWake() {
    EventPump* pump = Pump();
    if (!pump) {
        posted_cv.notify_all();
        return;
    }
    if (!pump->wakePending.exchange(true)) QCoreApplication::postEvent(pump, new QEvent(kWakeEvent));
    posted_cv.notify_all();
}

void MessageCore::ArmTimer() {
    if (!OnEventLoopThread()) return;
    EventPump* pump = Pump();
    if (!pump) return;
    bool any = false;
    DWORD earliest = 0;
    const DWORD now = GetTickCount();
    {
        std::lock_guard lock(mutex);
        for (const TimerRecord& t : timers) {
            if (!any || static_cast<std::int32_t>(t.due - earliest) < 0) earliest = t.due;
            any = true;
        }
    }
    if (!any) {
        pump->Disarm();
        return;
    }
    const std::int32_t delay = static_cast<std::int32_t>(earliest - now);
    pump->Arm(delay > 0 ? delay : 0);
}

void MessageCore::DispatchBatch() {
    if (Suppressed()) {
        ArmTimer();
        return;
    }
    std::size_t budget;
    {
        std::lock_guard lock(mutex);
        budget = posted.size() + timers.size() + 1;
    }
    MSG msg;
    while (budget-- > 0 && TakeMessage(&msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessage(&msg);
    }
    bool more;
    {
        std::lock_guard lock(mutex);
        more = !posted.empty() || quitPending;
    }
    if (more) RequestWake();
    ArmTimer();
}

void MessageCore::BeginSuppress() { ++suppressDepth_; }

void MessageCore::EndSuppress() {
    if (--suppressDepth_ > 0) return;
    bool more;
    {
        std::lock_guard lock(mutex);
        more = !posted.empty() || quitPending;
    }
    // A wake that came while dispatch was held off matters only for messages still waiting;
    // timers are armed again below. Waking for nothing would make a waiting loop spin.
    if (more) RequestWake();
    ArmTimer();
}

namespace {

// Lets Qt run what is pending (socket notifiers of the audio back ends, widget updates) without our own
// automatic dispatch taking the messages that the caller is about to look at.
void ProcessQtEvents(bool wait) {
    if (!OnEventLoopThread()) return;
    MessageCore& core = MessageCore::Get();
    core.BeginSuppress();
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
    core.EndSuppress();
}

} // namespace
} // namespace plat::detail

namespace plat {

using detail::MessageCore;

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageCore& core = MessageCore::Get();
    {
        std::lock_guard lock(core.mutex);
        if (window && !core.FindLocked(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        core.posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {0, 0}});
    }
    core.RequestWake();
    return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageCore& core = MessageCore::Get();
    WNDPROC proc;
    {
        std::lock_guard lock(core.mutex);
        detail::WindowRecord* w = core.FindLocked(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
    }
    return proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
    MessageCore& core = MessageCore::Get();
    {
        std::lock_guard lock(core.mutex);
        core.quitPending = true;
        core.quitCode = exitCode;
    }
    core.RequestWake();
}

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags) {
    if (!msg) return FALSE;
    detail::ProcessQtEvents(false);
    MessageCore& core = MessageCore::Get();
    const bool found = core.TakeMessage(msg, window, first, last, (removeFlags & PM_REMOVE) != 0);
    if (found && msg->message == WM_TIMER) core.ArmTimer();
    return found ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    if (!msg) return -1;
    MessageCore& core = MessageCore::Get();
    for (;;) {
        detail::ProcessQtEvents(false);
        if (core.TakeMessage(msg, window, first, last, true)) {
            if (msg->message == WM_TIMER) core.ArmTimer();
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (detail::OnEventLoopThread()) {
            core.ArmTimer();
            detail::ProcessQtEvents(true);
            continue;
        }
        // Without Qt's loop on this thread: sleep until a post or the next timer.
        std::unique_lock lock(core.mutex);
        if (!core.posted.empty() || core.quitPending) continue;
        std::int32_t wait = 1000;
        const DWORD now = GetTickCount();
        for (const detail::TimerRecord& t : core.timers) {
            const std::int32_t d = static_cast<std::int32_t>(t.due - now);
            if (d < wait) wait = d;
        }
        if (wait > 0) core.posted_cv.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

} // namespace plat
