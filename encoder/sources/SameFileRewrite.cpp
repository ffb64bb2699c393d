#include "sources/SameFileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

namespace {

// Where the file really lies, so that the rename replaces the file and not a link to it. A link whose file
// does not exist yet still names where the file goes.
std::filesystem::path RealPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path target = path;
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(target, error); ++depth) {
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
    return error ? target : real;
}

// Opens a new file of a name nobody has in directory, with the rights a fresh file gets (the umask's);
// the descriptor, or -1.
int CreateUniqueFile(const std::filesystem::path& directory, std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = "tmpenc";
        for (int i = 0; i < 6; ++i) leaf += kLetters[letter(random)];
        leaf += ".tmp";
        name = (directory / leaf).string();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

plat::BOOL IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) {
        return plat::FALSE;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? plat::TRUE : plat::FALSE;
}

plat::BOOL MayReplaceFile(const std::string& path) {
    if (path.empty()) return plat::FALSE;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0) return plat::FALSE;
    } else if (errno != ENOENT) {
        return plat::FALSE;
    }
    const std::filesystem::path directory = RealPath(path).parent_path();
    return ::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0 ? plat::TRUE : plat::FALSE;
}

std::string CreateTemporaryFileBeside(const std::string& path) {
    const std::filesystem::path real = RealPath(path);
    std::filesystem::path directory = real.parent_path();
    if (directory.empty()) directory = ".";
    std::string name;
    const int fd = CreateUniqueFile(directory, name);
    if (fd < 0) return {};
    struct stat original {};
    if (::stat(real.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 0777);
    ::close(fd);
    return name;
}

plat::BOOL ReplaceFileWith(const std::string& temporary, const std::string& path) {
    if (temporary.empty() || path.empty()) return plat::FALSE;
    return std::rename(temporary.c_str(), RealPath(path).c_str()) == 0 ? plat::TRUE : plat::FALSE;
}

plat::BOOL PlaceFileWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (temporary.empty() || path.empty()) return plat::FALSE;
    const std::string target = RealPath(path).string();
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return plat::TRUE;
    // File systems without that rename: a new link refuses an existing name just the same.
    if ((errno != EINVAL && errno != ENOSYS) || ::link(temporary.c_str(), target.c_str()) != 0) return plat::FALSE;
    ::unlink(temporary.c_str());
    return plat::TRUE;
}

void RemoveTemporaryFile(const std::string& temporary) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
}
