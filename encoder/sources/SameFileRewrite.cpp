#include "sources/SameFileRewrite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"
#include "qdbase/TemporaryFile.h"

namespace {

// Where the file really lies, so that the rename replaces the file and not a link to it. A link whose file
// does not exist yet still names where the file goes. Empty for a link that may not be followed, or that
// cannot be.
std::string RealPath(const std::string& path, plat::BOOL* refusedLink = nullptr) {
    std::string target;
    const qdbase::LinkEnd end = path.empty() ? qdbase::LinkEnd::kFailed : qdbase::FollowLinks(path, target);
    if (refusedLink) *refusedLink = end == qdbase::LinkEnd::kRefused ? plat::TRUE : plat::FALSE;
    return end == qdbase::LinkEnd::kFollowed ? target : std::string();
}

plat::BOOL Bool(bool value) { return value ? plat::TRUE : plat::FALSE; }

qdbase::FileId BaseId(const TemporaryFileId& id) { return qdbase::FileId{id.device, id.inode}; }

} // namespace

plat::BOOL IsSameFile(const std::string& first, const std::string& second) {
    return Bool(qdbase::IsSameFile(first.c_str(), second.c_str()));
}

plat::BOOL MayReplaceFile(const std::string& path, plat::BOOL* refusedLink) {
    bool refused = false;
    const bool may = !path.empty() && qdbase::MayReplace(path.c_str(), refused);
    if (refusedLink) *refusedLink = Bool(refused);
    return Bool(may);
}

plat::BOOL IsRefusedLink(const std::string& path) {
    std::string target;
    return Bool(!path.empty() && qdbase::FollowLinks(path, target) == qdbase::LinkEnd::kRefused);
}

std::string CreateTemporaryFileBeside(const std::string& path, int& descriptor, TemporaryFileId& id,
                                      plat::BOOL* refusedLink) {
    descriptor = -1;
    const std::string real = RealPath(path, refusedLink);
    if (real.empty()) return {};
    std::string name;
    const int fd = qdbase::CreateUniqueFile(qdbase::DirectoryOf(real), "tmpenc", ".tmp", 0666, name);
    if (fd < 0) return {};
    qdbase::FileId made;
    qdbase::FileAttributes original;
    if (!qdbase::IdentifyDescriptor(fd, made) ||
        (qdbase::ReadAttributes(real, original) && !qdbase::KeepAttributes(fd, original))) {
        qdbase::RemoveIfStill(name, made);
        ::close(fd);
        return {};
    }
    descriptor = fd;
    id = TemporaryFileId{made.device, made.inode};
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

void RemoveTemporaryFile(const std::string& temporary, const TemporaryFileId& id) {
    qdbase::RemoveIfStill(temporary, BaseId(id));
}
