#include "sources/SameFileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "qdbase/FileCommit.h"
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

class CTemporaryHold {
public:
    explicit CTemporaryHold(int descriptor) : m_descriptor(descriptor) {}
    CTemporaryHold(const CTemporaryHold&) = delete;
    CTemporaryHold& operator=(const CTemporaryHold&) = delete;
    ~CTemporaryHold() { Release(); }

    int Descriptor() const { return m_descriptor; }
    // A file that is gone or in its place needs no descriptor, and a removed one would keep its blocks.
    void Release() {
        if (m_descriptor >= 0) ::close(m_descriptor);
        m_descriptor = -1;
    }

private:
    int m_descriptor;
};

namespace {

std::string FullPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// Finishes the temporary with the attributes attributesOf has then, and lets takeName name it; one that did
// not reach the disk goes. One that another program kept from its name is kept beside path.
PlaceEnd Commit(const std::string& temporary, const TemporaryFileId& id, const std::string& attributesOf,
                const std::string& path, const std::function<bool()>& takeName, std::string& kept) {
    if (temporary.empty() || !id.hold || id.hold->Descriptor() < 0) return PlaceEnd::kNotPlaced;
    const int descriptor = id.hold->Descriptor();
    const qdbase::CommitEnd end =
        qdbase::CommitFile(descriptor, attributesOf, qdbase::DirectoryOf(temporary), takeName);
    if (end == qdbase::CommitEnd::kNotFinished) {
        RemoveTemporaryFile(temporary, id);
        return PlaceEnd::kNotWritten;
    }
    PlaceEnd result = PlaceEnd::kPlaced;
    if (end == qdbase::CommitEnd::kNotNamed) {
        const int error = errno;
        result = PlaceEnd::kNotPlaced;
        if (error == EBUSY || error == ESTALE) {
            result = PlaceEnd::kChanged;
            if (!qdbase::KeepWrittenBeside(descriptor, temporary, path, kept)) kept.clear();
        } else {
            kept = FullPath(temporary);
        }
    }
    id.hold->Release();
    return result;
}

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
    const int fd = qdbase::CreateUniqueFile(qdbase::DirectoryOf(real), "tmpenc", ".tmp", qdbase::kWritingMode, name);
    if (fd < 0) return {};
    qdbase::FileId made;
    const bool identified = qdbase::IdentifyDescriptor(fd, made);
    const int kept = identified ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (kept < 0) {
        if (identified) qdbase::RemoveIfStill(name, made);
        ::close(fd);
        return {};
    }
    descriptor = fd;
    id = TemporaryFileId{made.device, made.inode, std::make_shared<CTemporaryHold>(kept)};
    return name;
}

PlaceEnd ReplaceFileWith(const std::string& temporary, const TemporaryFileId& id, const std::string& path,
                         const qdbase::FileId* replaced, std::string& kept) {
    kept.clear();
    const std::string target = RealPath(path);
    const auto replace = [&] {
        return !target.empty() && qdbase::ReplaceWith(temporary, BaseId(id), target, replaced);
    };
    return Commit(temporary, id, target, path, replace, kept);
}

PlaceEnd KeepPartOf(const std::string& temporary, const TemporaryFileId& id, const std::string& path,
                    std::string& kept) {
    kept.clear();
    const std::string target = RealPath(path);
    const qdbase::FileId written = BaseId(id);
    return Commit(
        temporary, id, target, path,
        [&] {
            // With no file there (a recording's first run), the part takes the name.
            if (!target.empty() && qdbase::PlaceWithoutReplacing(temporary, written, target)) return true;
            return errno != EBUSY && qdbase::PlacePartBeside(temporary, written, path, kept);
        },
        kept);
}

void RemoveTemporaryFile(const std::string& temporary, const TemporaryFileId& id) {
    qdbase::RemoveIfStill(temporary, BaseId(id));
    if (id.hold) id.hold->Release();
}
