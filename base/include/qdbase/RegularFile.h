// Opening a file only when it is a regular one, and telling files apart by what they are on the disk.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace qdbase {

// Opens path with flags (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC, O_EXCL or O_NOFOLLOW as the
// caller wants) and, for a file it creates, mode. The open never waits: a FIFO would wait for its other end,
// a device for whatever it serves; once the file is known to be a regular one it reads and writes as usual.
// The descriptor, or -1 with errno: the open's own, EISDIR for a directory, EINVAL for anything else that is
// no regular file.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0666);
// Whether the name stands for a regular file (links followed), told without opening it, so that nothing
// waits: for a name handed on to what opens it its own way, as the loader opens a library. False with errno
// otherwise: the look-up's own, EISDIR for a directory, EINVAL for anything else.
bool IsRegularFile(const char* path);

// Which file a name or a descriptor stands for.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// False with errno when there is no such file; links are followed.
bool IdentifyPath(const char* path, FileId& id);
bool IdentifyDescriptor(int descriptor, FileId& id);
// Both paths name one existing file: same device and inode, so that other spellings, links and letter
// case do not decide. False when either cannot be looked up.
bool IsSameFile(const char* first, const char* second);

} // namespace qdbase
