// Replacing a file only once its new contents are whole: whether two paths name one file, the temporary file
// the new contents go to beside it, and the one rename that puts it in the old file's place. Until that
// rename the old file stays as it was, whatever happens to the program.
#pragma once

#include <string>

#include "plat/types.h"

// The two paths name the same file: same device and inode (so other spellings, links and letter case do not
// decide). FALSE when either cannot be looked up.
plat::BOOL IsSameFile(const std::string& first, const std::string& second);

// Whether new contents may take path's place: nothing stands there (links followed) or a regular file that
// the user may write, and the directory that really holds it takes new files.
plat::BOOL MayReplaceFile(const std::string& path);

// Creates a new, uniquely named file "tmpencXXXXXX.tmp" in the directory that really holds path (links
// followed), with the access rights of path, or those of a fresh file where path does not exist; its path,
// or empty when it cannot be created.
std::string CreateTemporaryFileBeside(const std::string& path);

// Moves temporary over the file that path names (links followed) in one rename. FALSE when it failed; both
// files are then as they were.
plat::BOOL ReplaceFileWith(const std::string& temporary, const std::string& path);

// Moves temporary to path only where nothing stands there yet, in one step. FALSE when something does or the
// move failed; both are then as they were.
plat::BOOL PlaceFileWithoutReplacing(const std::string& temporary, const std::string& path);

// Removes a temporary file that is no longer wanted (nothing for an empty path).
void RemoveTemporaryFile(const std::string& temporary);
