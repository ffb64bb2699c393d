#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// The pipe's two ends: the handler writes into [1], the notifier reads [0].
int g_pipe[2] = {-1, -1};
// The watch of untaken signals: woken by a byte from the handler, ended by a 0 byte from the destructor.
int g_watchPipe[2] = {-1, -1};
std::atomic<bool> g_endUntaken{false};
CTerminationSignals* g_instance = nullptr;

constexpr std::chrono::milliseconds kTakeWithin{1000};
constexpr char kEndWatch = 0;

void OnSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds signals enough to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    [[maybe_unused]] const ssize_t woken = ::write(g_watchPipe[1], &byte, 1);
    errno = saved;
}

bool SignalsUntaken() {
    int bytes = 0;
    return ::ioctl(g_pipe[0], FIONREAD, &bytes) == 0 && bytes > 0;
}

// Reads the watch pipe once it holds bytes or timeoutMs have passed (-1: no limit): 1 for a signal, 0 for the
// time out, -1 once the watch is to end.
int AwaitWatch(int timeoutMs) {
    for (;;) {
        pollfd watch{g_watchPipe[0], POLLIN, 0};
        const int ready = ::poll(&watch, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return ready;
        char bytes[16];
        const ssize_t n = ::read(g_watchPipe[0], bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0 || std::memchr(bytes, kEndWatch, static_cast<std::size_t>(n)) != nullptr) return -1;
        return 1;
    }
}

void WatchUntaken() {
    // The handler runs on the thread that takes Qt's events, as before this thread existed.
    sigset_t mask;
    sigemptyset(&mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&mask, number);
    ::pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    while (AwaitWatch(-1) > 0) {
        // Further signals meanwhile keep the first one's deadline.
        const auto deadline = std::chrono::steady_clock::now() + kTakeWithin;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            if (AwaitWatch(static_cast<int>(left.count())) < 0) return;
        }
        if (g_endUntaken && SignalsUntaken()) ::_exit(CTerminationSignals::kUntakenExitStatus);
    }
}

} // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    if (::pipe2(g_watchPipe, O_CLOEXEC | O_NONBLOCK) != 0) g_watchPipe[0] = g_watchPipe[1] = -1;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { TakeSignals(); });
    if (g_watchPipe[0] >= 0) m_watch = std::thread(WatchUntaken);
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
    g_endUntaken = false;
    g_instance = nullptr;
    if (m_watch.joinable()) {
        [[maybe_unused]] const ssize_t written = ::write(g_watchPipe[1], &kEndWatch, 1);
        m_watch.join();
    }
    m_notifier.reset();
    for (int* end : {&g_pipe[0], &g_pipe[1], &g_watchPipe[0], &g_watchPipe[1]}) {
        if (*end >= 0) ::close(*end);
        *end = -1;
    }
}

void CTerminationSignals::TakePending() {
    if (g_instance != nullptr) g_instance->TakeSignals();
}

void CTerminationSignals::EndUntakenSignals(bool on) { g_endUntaken = on; }

void CTerminationSignals::TakeSignals() {
    char numbers[16];
    for (ssize_t n; (n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (m_onSignal) m_onSignal(numbers[i]);
        }
    }
}
