#include "NameSwapper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uid_t kNobody = 65534;

// Only calls that are safe in the child of a process with threads: no allocation.
[[noreturn]] void Swap(const char* directory, const char* prefix, const char* victim, int out) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, directory, IN_CREATE | IN_MOVED_TO) < 0) ::_exit(1);
    // Ready: the parent may start the run.
    if (::write(out, "r", 1) != 1) ::_exit(1);
    const std::size_t prefixLength = std::strlen(prefix);
    alignas(inotify_event) char events[4096];
    char name[4096];
    for (;;) {
        const ssize_t n = ::read(watch, events, sizeof events);
        if (n < 0 && errno != EINTR) ::_exit(1); // never spin at its priority
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || std::strncmp(event->name, prefix, prefixLength) != 0) continue;
            std::snprintf(name, sizeof name, "%s/%s", directory, event->name);
            struct stat st {};
            if (::lstat(name, &st) != 0 || S_ISLNK(st.st_mode)) continue; // gone, or a link of its own
            if (::unlink(name) == 0 && ::symlink(victim, name) == 0) {
                [[maybe_unused]] const ssize_t written = ::write(out, "s", 1);
            }
        }
    }
}

} // namespace

NameSwapper::NameSwapper(const std::string& directory, const std::string& prefix, const std::string& victim) {
    if (::geteuid() != 0) return;
    // One processor for both, the one this thread is on now.
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = ::sched_getcpu();
    if (cpu >= 0 && ::sched_getaffinity(0, sizeof m_processors, &m_processors) == 0) {
        CPU_SET(cpu, &one);
        m_pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        // Woken by the program's call, it runs before the program's next one, as a swapper on a loaded
        // machine gets its chance sooner or later. Where real-time scheduling is not allowed it just races.
        const sched_param priority{1};
        ::sched_setscheduler(0, SCHED_FIFO, &priority);
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
        Swap(directory.c_str(), prefix.c_str(), victim.c_str(), pipe[1]);
    }
    ::close(pipe[1]);
    char ready = 0;
    if (pid < 0 || ::read(pipe[0], &ready, 1) != 1) {
        if (pid > 0) ::waitpid(pid, nullptr, 0);
        ::close(pipe[0]);
        return;
    }
    m_pid = pid;
    m_swaps = pipe[0];
}

int NameSwapper::Stop() {
    if (m_pid <= 0) return 0;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
    int swaps = 0;
    char bytes[256];
    ::fcntl(m_swaps, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(m_swaps, bytes, sizeof bytes)) > 0;) swaps += static_cast<int>(n);
    ::close(m_swaps);
    m_swaps = -1;
    return swaps;
}

NameSwapper::~NameSwapper() {
    Stop();
    if (m_swaps >= 0) ::close(m_swaps);
    if (m_pinned) ::sched_setaffinity(0, sizeof m_processors, &m_processors);
}
