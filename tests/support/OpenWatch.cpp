/*
 * Counts opens of one path through a non-blocking inotify descriptor with an IN_OPEN watch; each
 * Opens call drains every queued event, so it counts only what came since the previous call.
 */
#include "OpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

OpenWatch::OpenWatch(const std::string& path) {
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) m_watch = ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN);
}

OpenWatch::~OpenWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

int OpenWatch::Opens() {
    int opens = 0;
    alignas(inotify_event) char events[4096];
    ssize_t n = 0;
    while (m_fd >= 0 && (n = ::read(m_fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Each record is a header followed by len name bytes, so stepping by both lands on the
            // next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_OPEN) != 0) ++opens;
        }
    }
    return opens;
}
