#include "sources/SameFileRewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"
#include "qdbase/TemporaryFile.h"

namespace {

// Where the file really lies, so that the rename replaces the file and not a link to it. A link whose file
// does not exist yet still names where the file goes. Empty for a link that may not be followed, or that
// cannot be.
std::string RealPath(const std::string& path) {
    std::string target;
    if (path.empty() || qdbase::FollowLinks(path, target) != qdbase::LinkEnd::kFollowed) return {};
    return target;
}

plat::BOOL Bool(bool value) { return value ? plat::TRUE : plat::FALSE; }

} // namespace

plat::BOOL IsSameFile(const std::string& first, const std::string& second) {
    return Bool(qdbase::IsSameFile(first.c_str(), second.c_str()));
}

plat::BOOL IsLinkOfAnotherUser(const std::string& path) {
    std::string target;
    return Bool(!path.empty() && qdbase::FollowLinks(path, target) == qdbase::LinkEnd::kRefused);
}

plat::BOOL MayReplaceFile(const std::string& path) {
    const std::string real = RealPath(path);
    if (real.empty()) return plat::FALSE;
    struct stat existing {};
    if (::stat(real.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode) || ::access(real.c_str(), W_OK) != 0) return plat::FALSE;
    } else if (errno != ENOENT) {
        return plat::FALSE;
    }
    return Bool(::access(qdbase::DirectoryOf(real).c_str(), W_OK | X_OK) == 0);
}

std::string CreateTemporaryFileBeside(const std::string& path, int& descriptor) {
    descriptor = -1;
    const std::string real = RealPath(path);
    if (real.empty()) return {};
    std::string name;
    const int fd = qdbase::CreateUniqueFile(qdbase::DirectoryOf(real), "tmpenc", ".tmp", 0666, name);
    if (fd < 0) return {};
    qdbase::FileAttributes original;
    if (qdbase::ReadAttributes(real, original) && !qdbase::KeepAttributes(fd, original)) {
        ::close(fd);
        ::unlink(name.c_str());
        return {};
    }
    descriptor = fd;
    return name;
}

plat::BOOL ReplaceFileWith(const std::string& temporary, const std::string& path) {
    const std::string target = RealPath(path);
    return Bool(!temporary.empty() && !target.empty() && qdbase::ReplaceWith(temporary, target));
}

plat::BOOL PlaceFileWithoutReplacing(const std::string& temporary, const std::string& path) {
    const std::string target = RealPath(path);
    return Bool(!temporary.empty() && !target.empty() && qdbase::PlaceWithoutReplacing(temporary, target));
}

void RemoveTemporaryFile(const std::string& temporary) {
    if (!temporary.empty()) ::unlink(temporary.c_str());
}
