// Where the registry store's file lives, and reading and replacing it safely. Internal to the platform library.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace plat::detail {

// Tells whether a file changed since it was read.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1; // -1: no file
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp Stamp(const std::string& path);

// The store's directory and file, and every symbolic link on the way to the file, must belong to this user
// (or root), and neither may be writable by others (a sticky directory excepted); the file must be a regular
// file. Otherwise the store is refused: it reads as empty and cannot be saved.
//
// The file's text with its stamp; false when it is absent or refused (*stamp then never matches a file that
// is there, so that the next look checks again). Never blocks on a FIFO or a device.
bool ReadStoreFile(const std::string& path, std::string* text, FileStamp* stamp);
// Writes a temporary file beside the file and renames it over, so that a reader sees the old file or the new
// one, never half; through a symbolic link, beside and over the file the link names. The file keeps its
// permissions. *stamp is the stamp of the file written.
bool ReplaceStoreFile(const std::string& path, const std::string& text, FileStamp* stamp);

} // namespace plat::detail
