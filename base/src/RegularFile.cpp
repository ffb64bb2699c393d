/*
 * Opens without blocking and refuses anything but a regular file, and reduces names and
 * descriptors to device and inode pairs for comparison.
 */
#include "qdbase/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qdbase {
namespace {

FileId IdOf(const struct stat& st) {
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

int OpenRegularFile(const char* path, int flags, mode_t mode) {
    // O_NONBLOCK keeps a FIFO or device from holding up the open; O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0) {
        refusal = errno;
    } else if (S_ISDIR(st.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        refusal = EINVAL;
    } else if (!(flags & O_NONBLOCK)) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refusal = errno;
    }
    // The reason is kept in refusal because close may overwrite errno.
    if (refusal == 0) return fd;
    ::close(fd);
    errno = refusal;
    return -1;
}

bool IsRegularFile(const char* path) {
    struct stat st {};
    if (path == nullptr || ::stat(path, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
}

bool IdentifyPath(const char* path, FileId& id) {
    struct stat st {};
    if (path == nullptr || ::stat(path, &st) != 0) return false;
    id = IdOf(st);
    return true;
}

bool IdentifyDescriptor(int descriptor, FileId& id) {
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return false;
    id = IdOf(st);
    return true;
}

bool IsSameFile(const char* first, const char* second) {
    // Null or empty paths are refused before any lookup.
    FileId a, b;
    return first != nullptr && second != nullptr && *first != '\0' && *second != '\0' && IdentifyPath(first, a) &&
           IdentifyPath(second, b) && a == b;
}

} // namespace qdbase
