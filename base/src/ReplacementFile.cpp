#include "qdbase/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qdbase/FileCommit.h"
#include "qdbase/Links.h"

namespace qdbase {
namespace {

// The name through which a file without one gets linked in; empty where the system offers none.
std::string LinkablePath(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

// What stands at a target once its links are followed.
struct Target {
    std::string path;      // links followed
    bool replaces = false; // a file stands there (st)
    int lookupError = 0;   // why nothing does
    struct stat st {};
};

// Follows target's links and checks what stands there: nothing, or a regular file the user may write. False
// with errno; refusedLink for a link of another user.
bool CheckTarget(const char* target, Target& found, bool& refusedLink) {
    refusedLink = false;
    switch (FollowLinks(target, found.path)) {
    case LinkEnd::kFollowed:
        break;
    case LinkEnd::kRefused:
        refusedLink = true;
        errno = EPERM;
        return false;
    case LinkEnd::kFailed:
        return false;
    }
    if (found.path.empty() || found.path.back() == '/') {
        errno = EISDIR;
        return false;
    }
    found.replaces = ::stat(found.path.c_str(), &found.st) == 0;
    if (!found.replaces) {
        found.lookupError = errno;
        return true;
    }
    // Only a file the user may change is replaced: no device, no read-only file.
    if (!S_ISREG(found.st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    if (::faccessat(AT_FDCWD, found.path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    // In a sticky folder only the file's owner, the folder's or root may rename over it: refused now, not
    // once the whole file is written.
    struct stat folder {};
    const uid_t user = ::geteuid();
    if (::stat(DirectoryOf(found.path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && user != 0 &&
        found.st.st_uid != user && folder.st_uid != user) {
        errno = EPERM;
        return false;
    }
    return true;
}

} // namespace

bool MayReplace(const char* target, bool& refusedLink) {
    Target found;
    if (!CheckTarget(target, found, refusedLink)) return false;
    if (!found.replaces && found.lookupError != ENOENT) {
        errno = found.lookupError;
        return false;
    }
    return ::faccessat(AT_FDCWD, DirectoryOf(found.path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void RemoveIfStill(const std::string& name, const FileId& id) {
    struct stat named {};
    if (!name.empty() && ::lstat(name.c_str(), &named) == 0 && named.st_dev == id.device && named.st_ino == id.inode) {
        ::unlink(name.c_str());
    }
}

CReplacementFile::~CReplacementFile() { Discard(); }

bool CReplacementFile::Open(const char* target) {
    Discard();
    Target found;
    if (!CheckTarget(target, found, m_refusedLink)) return false;
    m_target = found.path;
    m_directory = DirectoryOf(m_target);
    m_replaces = found.replaces;
    m_expects = false;
    m_kept.clear();
    if (!OpenUnnamed() && !OpenNamed()) return false;
    if (!IdentifyDescriptor(m_fd, m_written)) {
        const int error = errno;
        Discard();
        errno = error;
        return false;
    }
    return true;
}

bool CReplacementFile::OpenUnnamed() {
    m_fd = ::open(m_directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kWritingMode);
    if (m_fd < 0) return false;
    if (LinkablePath(m_fd).empty()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // Held as a named one is: in place of a file it takes a short name for a moment before the rename.
    HoldAsBeingWritten(m_fd);
    return true;
}

bool CReplacementFile::OpenNamed() {
    m_fd = CreateUniqueFile(m_directory, ".qd", "", kWritingMode, m_temporary);
    if (m_fd < 0) m_temporary.clear();
    return m_fd >= 0;
}

bool CReplacementFile::LinkIn() {
    const std::string self = LinkablePath(m_fd);
    if (self.empty()) {
        errno = ENOENT;
        return false;
    }
    // A target that is not there yet gets the file's first name directly: no name is in between.
    if (!m_replaces && !m_expects) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    // A link cannot replace a file: the new file gets a short name first, then takes the target's place in
    // one rename.
    const auto link = [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    std::string name;
    if (!TakeUniqueName(m_directory, ".qd", "", link, name)) return false;
    m_temporary = name;
    return ReplaceWith(name, m_written, m_target, m_expects ? &m_expected : nullptr);
}

bool CReplacementFile::Commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    m_kept.clear();
    // A new file keeps the owner and group it was created with (a directory may give its own group).
    const auto name = [&] {
        return m_temporary.empty() ? LinkIn()
                                   : ReplaceWith(m_temporary, m_written, m_target, m_expects ? &m_expected : nullptr);
    };
    const CommitEnd end = CommitFile(m_fd, m_target, m_directory, name);
    if (end != CommitEnd::kNamed) {
        const int error = errno;
        // Finished but kept from its name by another program: what was written stays, beside the target.
        if (end == CommitEnd::kNotNamed && (error == EBUSY || error == ESTALE) &&
            KeepWrittenBeside(m_fd, m_temporary, m_target, m_kept)) {
            m_temporary.clear();
        }
        Discard();
        errno = error;
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    m_temporary.clear();
    return true;
}

void CReplacementFile::Discard() {
    // Only the name that is still this file: another user may have put something else under it.
    FileId open;
    if (!m_temporary.empty() && m_fd >= 0 && IdentifyDescriptor(m_fd, open)) RemoveIfStill(m_temporary, open);
    m_temporary.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

} // namespace qdbase
