// Where the registry store's file lives, and reading and replacing it safely. Internal to the platform library.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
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

enum class StoreState {
    kRead,
    kAbsent,     // no file yet
    kRefused,    // in a place others may plant a store in (below), or no regular file
    kUnreadable, // the open or a read failed: its mode, an I/O error
    kTooLarge,   // more than kLargestRegistryFile bytes: not read at all
};

// The store's file as read. Only a store that was read or is absent may be saved.
struct StoreFile {
    StoreState state = StoreState::kAbsent;
    std::string text;
    int error = 0;   // kUnreadable: why
    FileStamp stamp; // the file read; matches no file unless it was read or is absent, so it is looked at again
};

// The store's directory and file, and every symbolic link on the way to the file, must belong to this user
// (or root), and neither may be writable by others (a sticky directory excepted); the file must be a regular
// file. Otherwise the store is refused: it reads as empty and cannot be saved.
//
// Never blocks on a FIFO or a device.
StoreFile ReadStoreFile(const std::string& path);
// Under the store's lock (a file beside it, the store's name and ".lock"), so that no other program saves
// meanwhile: reads the file and, where it was read or is absent, replaces it with what change makes of the
// text it holds. The new file is written beside it and renamed over it, so that a reader sees the old file or
// the new one, never half; through a symbolic link, beside and over the file the link names. It keeps the
// file's permissions. False when the file was not replaced: it could not be read, the new text is larger than
// kLargestRegistryFile, or a step failed. On success *stamp is the stamp of the file written.
bool UpdateStoreFile(const std::string& path, const std::function<std::string(const std::string& held)>& change,
                     FileStamp* stamp);

} // namespace plat::detail
