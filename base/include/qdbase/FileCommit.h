// The one way a complete file takes its name, in every program: it gets its final attributes, its contents
// and attributes reach the disk, it takes its name in one step, and the folder's entry reaches the disk
// after. After a power cut the name holds the earlier file or the whole new one, never a part of it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "qdbase/TemporaryFile.h"

namespace qdbase {

// The mode of a file while it is written: its owner's alone. Its final mode may let others in, and a
// descriptor opened meanwhile would outlive any narrowing afterwards.
inline constexpr mode_t kWritingMode = 0600;

// What a complete file gets as it takes its name.
struct FinalAttributes {
    bool keep = false;         // those of the file it replaces (KeepAttributes); else the mode alone
    FileAttributes attributes; // mode, and with keep the owner and group
};

// For a file that is to take path's place: the attributes of the file path names now (links followed), or
// where none is, a new file's mode (NewFileMode), owner and group left as the file was created.
FinalAttributes FinalAttributesFor(const std::string& path);

enum class CommitEnd {
    kNamed,       // the file is complete on the disk under its name
    kNotFinished, // its attributes or contents could not be made final (errno); takeName was not tried
    kNotNamed,    // takeName failed (errno); the file is complete on the disk under the name it had
};

// Brings the file open as descriptor to the disk (fsync), then gives it its final attributes, those
// FinalAttributesFor finds at attributesOf right then (so that a chmod of the earlier file during a long run
// holds), and syncs them; then lets takeName give it its name in one step (a rename or a link; true when it
// did, false with errno), then brings the entries of directory, where the name lies, to the disk. A file that
// did not take its name gets back the owner, group and mode it was written with, so that what is left is
// nobody else's to write. A folder that cannot be opened or synced is no failure: the name then holds the new
// file, or after a power cut possibly the earlier one.
CommitEnd CommitFile(int descriptor, const std::string& attributesOf, const std::string& directory,
                     const std::function<bool()>& takeName);

} // namespace qdbase
