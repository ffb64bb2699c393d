/*
 * Opens the lock file without following a link, accepts it only when this user or root owns it and
 * no group or other permission bit is set, then waits for an exclusive flock; m_fd stays -1 on any
 * failure.
 */
#include "registry_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qdbase/RegularFile.h"

namespace plat::detail {

StoreLock::StoreLock(const std::string& path) {
    const int fd = qdbase::OpenRegularFile(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    struct stat st {};
    bool locked = fstat(fd, &st) == 0 && (st.st_uid == geteuid() || st.st_uid == 0) && (st.st_mode & 077) == 0;
    while (locked && flock(fd, LOCK_EX) != 0) locked = errno == EINTR;
    if (!locked) {
        close(fd);
        return;
    }
    m_fd = fd;
}

StoreLock::~StoreLock() {
    if (m_fd >= 0) close(m_fd); // which releases the lock
}

} // namespace plat::detail
