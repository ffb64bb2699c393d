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

} // namespace

FileStamp Stamp(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
}

bool ReadStoreFile(const std::string& path, std::string* text, FileStamp* stamp) {
    text->clear();
    *stamp = kUnread;
    std::string target;
    bool exists = false;
    struct stat st {};
    if (path.empty() || !TrustedDirectories(path) || !StoreTarget(path, &target, &exists, &st)) return false;
    if (!exists) {
        *stamp = {};
        return false;
    }
    // A FIFO may have taken the file's place since it was looked at.
    const int fd = qdbase::OpenRegularFile(target.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat opened {};
    bool ok = fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    char chunk[65536];
    while (ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text->append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    if (!ok) {
        text->clear();
        return false;
    }
    *stamp = StampOf(opened);
    return true;
}

bool ReplaceStoreFile(const std::string& path, const std::string& text, FileStamp* stamp) {
    if (path.empty() || !qdbase::MakeDirectories(DirectoryOf(path)) || !TrustedDirectories(path)) return false;
    std::string target;
    bool exists = false;
    struct stat st {};
    if (!StoreTarget(path, &target, &exists, &st)) return false;
    std::string temp;
    const int fd =
        qdbase::CreateUniqueFile(DirectoryOf(target), target.substr(target.rfind('/') + 1) + ".", "", 0600, temp);
    if (fd < 0) return false;
    qdbase::FileId made;
    const bool known = qdbase::IdentifyDescriptor(fd, made);
    struct stat written {};
    const bool ok =
        (exists ? qdbase::KeepAttributes(fd, {st.st_mode & 0777, st.st_uid, st.st_gid}) : fchmod(fd, 0600) == 0) &&
        qdbase::WriteWhole(fd, text.data(), text.size()) && fsync(fd) == 0 && fstat(fd, &written) == 0;
    if (close(fd) != 0 || !ok || !known || !qdbase::ReplaceWith(temp, made, target)) {
        if (known) qdbase::RemoveIfStill(temp, made);
        return false;
    }
    // The rename keeps the file's inode and times, so this is the stamp the file now has.
    *stamp = StampOf(written);
    return true;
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
