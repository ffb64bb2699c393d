/*
 * Opens a path read-only and keeps it only when the descriptor is a regular file, naming it
 * afterwards by its /proc/self/fd path.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string DescriptorPath(int fd) {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

CRegularFile::~CRegularFile() {
    if (m_fd >= 0) ::close(m_fd);
}

bool CRegularFile::Open(const char* path) {
    if (m_fd >= 0) ::close(m_fd);
    // O_NONBLOCK keeps open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
    // the controlling one.
    m_fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(m_fd);
        m_fd = -1;
        errno = ENOENT;
    }
    if (m_fd < 0) return false;
    // Without /proc the name serves; it was a regular file a moment ago.
    m_path = DescriptorPath(m_fd);
    if (m_path.empty()) m_path = path;
    return true;
}
