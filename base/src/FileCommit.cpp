#include "qdbase/FileCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qdbase {
namespace {

void SyncDirectory(const std::string& directory) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FinalAttributes FinalAttributesFor(const std::string& path) {
    FinalAttributes final;
    final.keep = ReadAttributes(path, final.attributes);
    if (!final.keep) final.attributes = FileAttributes{NewFileMode(), 0, 0};
    return final;
}

CommitEnd CommitFile(int descriptor, const FinalAttributes& final, const std::string& directory,
                     const std::function<bool()>& takeName) {
    // The attributes first, so that the sync carries them too.
    const bool given =
        final.keep ? KeepAttributes(descriptor, final.attributes) : ::fchmod(descriptor, final.attributes.mode) == 0;
    if (!given || ::fsync(descriptor) != 0) return CommitEnd::kNotFinished;
    if (!takeName()) return CommitEnd::kNotNamed;
    SyncDirectory(directory);
    return CommitEnd::kNamed;
}

} // namespace qdbase
