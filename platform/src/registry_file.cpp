#include "registry_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "plat/registry.h"
#include "qdbase/FileIo.h"
#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"
#include "qdbase/TemporaryFile.h"
#include "registry_lock.h"

namespace plat {
namespace detail {
namespace {

// Matches no file, there or not.
constexpr FileStamp kUnread{0, 0, -2, 0};

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

using qdbase::DirectoryOf;
using qdbase::Trust;

// The configuration directory and the store's own directory, from the top.
bool TrustedDirectories(const std::string& path) {
    const std::string store = DirectoryOf(path);
    return qdbase::TrustFolder(DirectoryOf(store)) == Trust::kTrusted && qdbase::TrustFolder(store) == Trust::kTrusted;
}

// The file the store's name leads to, when the store may be used; *st describes it when it *exists.
bool StoreTarget(const std::string& path, std::string* target, bool* exists, struct stat* st) {
    *target = path;
    const Trust trust = qdbase::FollowToTrusted(*target, *st);
    *exists = trust == Trust::kTrusted;
    if (trust == Trust::kRefused || (*exists && !S_ISREG(st->st_mode))) return false;
    return *target == path || qdbase::TrustFolder(DirectoryOf(*target)) == Trust::kTrusted;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!found || !entry.pw_dir || entry.pw_dir[0] != '/') return {};
    return entry.pw_dir;
}

// The store's file as read, with the file its name leads to (empty when refused) and what that file is.
struct Found {
    StoreFile file;
    std::string target;
    struct stat st {};
};

Found Find(const std::string& path) {
    Found found;
    StoreFile& file = found.file;
    file.stamp = kUnread;
    bool exists = false;
    if (path.empty() || !TrustedDirectories(path) || !StoreTarget(path, &found.target, &exists, &found.st)) {
        file.state = StoreState::kRefused;
        found.target.clear();
        return found;
    }
    if (!exists) {
        file.state = StoreState::kAbsent;
        file.stamp = {};
        return found;
    }
    // The file may have been replaced since it was looked at, by a save or by something else (a FIFO, a link):
    // what is opened is judged by itself.
    const int fd = qdbase::OpenRegularFile(found.target.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        file.error = errno;
        file.state = errno == ENOENT                                        ? StoreState::kAbsent
                     : errno == EINVAL || errno == EISDIR || errno == ELOOP ? StoreState::kRefused
                                                                            : StoreState::kUnreadable;
        if (file.state == StoreState::kAbsent) file.stamp = {};
        return found;
    }
    file.state = StoreState::kRead;
    if (fstat(fd, &found.st) != 0) {
        file.state = StoreState::kUnreadable;
        file.error = errno;
    } else if (!qdbase::MayFollowLinkOf(found.st.st_uid) || (found.st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        file.state = StoreState::kRefused;
    } else if (static_cast<std::uint64_t>(found.st.st_size) > kLargestRegistryFile) {
        file.state = StoreState::kTooLarge;
    }
    // One byte more than the bound: a file that grew since it was looked at is not taken either.
    char chunk[65536];
    while (file.state == StoreState::kRead) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.state = StoreState::kUnreadable;
            file.error = errno;
        }
        if (n <= 0) break;
        file.text.append(chunk, static_cast<std::size_t>(n));
        if (file.text.size() > kLargestRegistryFile) file.state = StoreState::kTooLarge;
    }
    close(fd);
    if (file.state == StoreState::kRead) {
        file.stamp = StampOf(found.st);
    } else {
        file.text.clear();
    }
    return found;
}

// Writes text to a new file beside target and renames it over target; with the attributes of the file that
// stood there (*held), else a new store's mode.
bool ReplaceTarget(const std::string& target, const std::string& text, const struct stat* held, FileStamp* stamp) {
    std::string temp;
    const int fd =
        qdbase::CreateUniqueFile(DirectoryOf(target), target.substr(target.rfind('/') + 1) + ".", "", 0600, temp);
    if (fd < 0) return false;
    qdbase::FileId made;
    const bool known = qdbase::IdentifyDescriptor(fd, made);
    struct stat written {};
    const bool ok = (held ? qdbase::KeepAttributes(fd, {held->st_mode & 0777, held->st_uid, held->st_gid})
                          : fchmod(fd, 0600) == 0) &&
                    qdbase::WriteWhole(fd, text.data(), text.size()) && fsync(fd) == 0 && fstat(fd, &written) == 0;
    if (close(fd) != 0 || !ok || !known || !qdbase::ReplaceWith(temp, made, target)) {
        if (known) qdbase::RemoveIfStill(temp, made);
        return false;
    }
    // The rename keeps the file's inode and times, so this is the stamp the file now has.
    *stamp = StampOf(written);
    return true;
}

} // namespace

FileStamp Stamp(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

StoreFile ReadStoreFile(const std::string& path) { return Find(path).file; }

bool UpdateStoreFile(const std::string& path, const std::function<std::string(const std::string& held)>& change,
                     FileStamp* stamp) {
    if (path.empty() || !qdbase::MakeDirectories(DirectoryOf(path)) || !TrustedDirectories(path)) return false;
    std::string target;
    bool exists = false;
    struct stat st {};
    if (!StoreTarget(path, &target, &exists, &st)) return false;
    const StoreLock lock(target + ".lock");
    if (!lock.Held()) return false;
    // What the file holds now that no other program may change it.
    const Found found = Find(path);
    const StoreState state = found.file.state;
    if (found.target != target || (state != StoreState::kRead && state != StoreState::kAbsent)) return false;
    const std::string text = change(found.file.text);
    return text.size() <= kLargestRegistryFile &&
           ReplaceTarget(target, text, state == StoreState::kRead ? &found.st : nullptr, stamp);
}

} // namespace detail

std::string RegistryFilePath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const std::string home = detail::HomeDirectory(); !home.empty()) {
        base = home + "/.config";
    } else {
        return {};
    }
    return base + "/quendel/registry";
}

std::string ConfigurationFilePath(const std::string& name) {
    const std::string store = RegistryFilePath();
    const std::size_t slash = store.rfind('/');
    return slash == std::string::npos ? std::string() : store.substr(0, slash + 1) + name;
}

} // namespace plat
