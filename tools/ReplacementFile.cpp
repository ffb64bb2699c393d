#include "ReplacementFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "RegularFile.h"

namespace {

constexpr int kMaxLinks = 40;
constexpr int kNameTries = 100;

// The path with every symbolic link at its end followed; empty (errno set) on a loop or
// an unreadable link.
std::string FollowLinks(std::string path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) return std::string();
        const std::string named(link, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path = named[0] == '/' || slash == std::string::npos ? named : path.substr(0, slash + 1) + named;
    }
    errno = ELOOP;
    return std::string();
}

// A short name in directory that no file has yet: ".qd" and six random letters.
std::string CandidateName(const std::string& directory) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        for (auto& r : random) r = static_cast<unsigned char>(std::rand());
    }
    std::string name = directory + "/.qd";
    for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

CReplacementFile::~CReplacementFile() { Discard(); }

bool CReplacementFile::Open(const char* target) {
    Discard();
    m_target = FollowLinks(target);
    if (m_target.empty()) return false;
    const std::size_t slash = m_target.rfind('/');
    if (slash + 1 == m_target.size()) {
        errno = EISDIR;
        return false;
    }
    m_directory = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);

    struct stat st {};
    m_replaces = ::stat(m_target.c_str(), &st) == 0;
    if (m_replaces) {
        // Only a file the user may change is replaced: no device, no read-only file.
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) return false;
        m_mode = st.st_mode & 07777;
        m_owner = st.st_uid;
        m_group = st.st_gid;
    } else {
        m_mode = NewFileMode();
    }
    return OpenUnnamed() || OpenNamed();
}

bool CReplacementFile::OpenUnnamed() {
    // Owner access only while it is written: the final mode might not let the writer in.
    m_fd = ::open(m_directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    m_path = DescriptorPath(m_fd);
    if (m_path.empty()) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool CReplacementFile::OpenNamed() {
    std::string name = m_directory + "/.qdXXXXXX";
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) return false;
    m_temporary = m_path = name;
    return true;
}

bool CReplacementFile::LinkIn() {
    // A link cannot replace a file: the new file gets a short name first, then takes the
    // target's place in one rename.
    for (int i = 0; i < kNameTries; ++i) {
        const std::string name = CandidateName(m_directory);
        if (::linkat(AT_FDCWD, m_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (::rename(name.c_str(), m_target.c_str()) == 0) return true;
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return false;
    }
    return false;
}

bool CReplacementFile::Commit() {
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = ::fsync(m_fd) == 0;
    // Not everyone may give a file to another owner or group; then it stays the user's.
    if (ok && m_replaces && ::fchown(m_fd, m_owner, m_group) != 0 && errno != EPERM) ok = false;
    ok = ok && ::fchmod(m_fd, m_mode) == 0;
    ok = ok && (m_temporary.empty() ? LinkIn() : ::rename(m_temporary.c_str(), m_target.c_str()) == 0);
    if (!ok) {
        const int error = errno;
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
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}
