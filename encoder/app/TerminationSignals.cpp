#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The pipe's two ends: the handler writes into [1], the notifier reads [0].
int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // A full pipe already holds signals enough to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { TakeSignals(); });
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
    m_installed = true;
}

CTerminationSignals::~CTerminationSignals() {
    if (!m_installed) return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (m_taken[i]) ::sigaction(kSignals[i], &m_previous[i], nullptr);
    }
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void CTerminationSignals::TakeSignals() {
    char numbers[16];
    for (ssize_t n; (n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0;) {
        for (ssize_t i = 0; i < n; ++i) {
            if (m_onSignal) m_onSignal(numbers[i]);
        }
    }
}
