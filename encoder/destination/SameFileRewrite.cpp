/*
 * Lets a file be rewritten onto itself through a temporary file that is made beside the file's
 * real location and then renamed over it.
 */
#include "destination/SameFileRewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Where the file really lies, so that the rename replaces the file and not a link to it.
std::filesystem::path RealPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
    return error ? std::filesystem::path(path) : real;
}

} // namespace

plat::BOOL IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (first.empty() || second.empty() || ::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) {
        return plat::FALSE;
    }
    // stat follows links, so two link names of one file compare equal by device and inode.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? plat::TRUE : plat::FALSE;
}

std::string CreateTemporaryFileBeside(const std::string& path) {
    const std::filesystem::path real = RealPath(path);
    std::filesystem::path directory = real.parent_path();
    if (directory.empty()) directory = ".";
    std::string name = (directory / "tmpencXXXXXX.tmp").string();
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    // Replaces the six X's and keeps the 4-character suffix .tmp; a failure gives an empty name.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    struct stat original {};
    // The new file takes the original's permission bits, so the rename does not change who may
    // read the file.
    if (::stat(real.c_str(), &original) == 0) ::fchmod(fd, original.st_mode & 0777);
    ::close(fd);
    return std::string(pattern.data());
}

plat::BOOL ReplaceFileWith(const std::string& temporary, const std::string& path) {
    if (temporary.empty() || path.empty()) return plat::FALSE;
    // The same directory as the temporary, so the rename stays on one file system.
    return std::rename(temporary.c_str(), RealPath(path).c_str()) == 0 ? plat::TRUE : plat::FALSE;
}

void RemoveTemporaryFile(const std::string& temporary) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
}
