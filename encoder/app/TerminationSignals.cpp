#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

// The pipe's two ends: the handler writes into [1], the notifier reads [0].
int g_pipe[2] = {-1, -1};
CTerminationSignals* g_instance = nullptr;

// The watch of untaken signals, without a thread: a one-shot timer whose own signal ends the program when
// the signals delivered before it were not all taken by then.
volatile std::sig_atomic_t g_endUntaken = 0;
volatile std::sig_atomic_t g_delivered = 0;
volatile std::sig_atomic_t g_taken = 0;
volatile std::sig_atomic_t g_watchArmed = 0;
timer_t g_watch{};
bool g_watchMade = false;
constexpr long kTakeWithinSeconds = 1;

int WatchSignal() { return SIGRTMIN + 1; }

void OnSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds signals enough to act on.
    if (::write(g_pipe[1], &byte, 1) == 1) g_delivered = g_delivered + 1;
    // Further signals meanwhile keep the first one's deadline.
    if (g_endUntaken && g_watchMade && !g_watchArmed) {
        g_watchArmed = 1;
        itimerspec once{};
        once.it_value.tv_sec = kTakeWithinSeconds;
        ::timer_settime(g_watch, 0, &once, nullptr);
    }
    errno = saved;
}

void OnWatch(int) {
    g_watchArmed = 0;
    if (g_endUntaken && g_taken != g_delivered) ::_exit(CTerminationSignals::kUntakenExitStatus);
}

} // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { TakeSignals(); });
    struct sigaction watch {};
    watch.sa_handler = OnWatch;
    sigemptyset(&watch.sa_mask);
    sigevent expiry{};
    expiry.sigev_notify = SIGEV_SIGNAL;
    expiry.sigev_signo = WatchSignal();
    g_watchMade = ::sigaction(WatchSignal(), &watch, &m_previousWatch) == 0 &&
                  ::timer_create(CLOCK_MONOTONIC, &expiry, &g_watch) == 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        // A signal ignored from the start stays so: a run under nohup goes on when the terminal closes.
        struct sigaction previous {};
        m_taken[i] = ::sigaction(kSignals[i], nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN &&
                     ::sigaction(kSignals[i], &action, &m_previous[i]) == 0;
    }
    g_instance = this;
    m_installed = true;
}

CTerminationSignals::~CTerminationSignals() {
    if (!m_installed) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (m_taken[i]) ::sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    g_endUntaken = 0;
    g_instance = nullptr;
    if (g_watchMade) ::timer_delete(g_watch);
    g_watchMade = false;
    g_watchArmed = 0;
    ::sigaction(WatchSignal(), &m_previousWatch, nullptr);
    m_notifier.reset();
    for (int* end : {&g_pipe[0], &g_pipe[1]}) {
        if (*end >= 0) ::close(*end);
        *end = -1;
    }
}

void CTerminationSignals::TakePending() {
    if (g_instance != nullptr) g_instance->TakeSignals();
}

void CTerminationSignals::EndUntakenSignals(bool on) { g_endUntaken = on ? 1 : 0; }

void CTerminationSignals::TakeSignals() {
    char numbers[16];
    for (ssize_t n; (n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            g_taken = g_taken + 1;
            if (m_onSignal) m_onSignal(numbers[i]);
        }
    }
}
