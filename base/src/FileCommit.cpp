/*
 * Makes a written file final in order: contents synced, attributes read from the replaced path and
 * given, synced again, then the caller's naming step, then the folder synced. Failure before
 * naming gives kNotFinished; failed naming restores what the first fstat recorded.
 */
#include "qdbase/FileCommit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qdbase {
namespace {

void SyncDirectory(const std::string& directory) {
    // An empty directory means the current one; one that will not open is skipped without error.
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FinalAttributes FinalAttributesFor(const std::string& path) {
    FinalAttributes final;
    final.keep = ReadAttributes(path, final.attributes);
    // With no file to copy, CommitFile applies only this mode, so the zero owner and group are
    // never given.
    if (!final.keep) final.attributes = FileAttributes{NewFileMode(), 0, 0};
    return final;
}

CommitEnd CommitFile(int descriptor, const std::string& attributesOf, const std::string& directory,
                     const std::function<bool()>& takeName) {
    // The contents first, which may take long; the attributes are read after, right before the name.
    struct stat written {};
    if (::fsync(descriptor) != 0 || ::fstat(descriptor, &written) != 0) return CommitEnd::kNotFinished;
    const FinalAttributes final = FinalAttributesFor(attributesOf);
    const bool given =
        final.keep ? KeepAttributes(descriptor, final.attributes) : ::fchmod(descriptor, final.attributes.mode) == 0;
    if (!given || ::fsync(descriptor) != 0) return CommitEnd::kNotFinished;
    if (!takeName()) {
        const int error = errno;
        // The mode is put back after the owner, also when the runner may not give the owner
        // (EPERM); errno is saved first because these calls may change it.
        if (::fchown(descriptor, written.st_uid, written.st_gid) == 0 || errno == EPERM) {
            ::fchmod(descriptor, written.st_mode & 07777);
        }
        errno = error;
        return CommitEnd::kNotNamed;
    }
    SyncDirectory(directory);
    return CommitEnd::kNamed;
}

} // namespace qdbase
