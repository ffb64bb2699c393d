// How the encoding view names files: the destination derived from a source, the extension a typed
// destination must carry, and the name shown in the title. A path's extension is the text from the last "."
// of its last component (for a typed destination, from the first); a "." in a directory name, or one that
// starts the name, is none.
#pragma once

#include <string>

// Nothing but blank characters (of blanks) in text, or nothing at all.
bool IsBlank(const std::string& text, const char* blanks = " ");

// The position of the extension's "." in path, or npos when the last component has none.
std::size_t ExtensionDot(const std::string& path);
// The extension without its dot; empty when there is none.
std::string ExtensionOf(const std::string& path);
// The last component (all of path when it has no "/").
std::string FileNameOf(const std::string& path);
// The source path with its extension replaced by ".qd"; every directory and the name keep their case.
std::string DerivedDestinationPath(const std::string& sourcePath);

// What a typed destination path becomes: accepted as it is or with the extension completed, or rejected.
struct TypedDestination {
    bool accepted = true;
    std::string path;
};
// A typed destination's extension is the text from the first "." of its file name: none gives ".QD" when
// the file name starts with an upper-case letter, else ".qd"; a name ending in its first "." gets "QD" or
// "qd" alike; any other text than ".qd" (in any case) is rejected, so "talk.old.qd" is.
TypedDestination CompleteDestinationPath(const std::string& path);
