// New contents written beside a file and put in its place in one step: the temporary file kept open from
// its creation on (its name is never opened again, so a name swapped for a link redirects nothing), what
// it takes over from the file it replaces, and the rename that checks what it moves.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

#include "qdbase/RegularFile.h"

namespace qdbase {

// count random letters and digits, for names nobody can guess.
std::string RandomLetters(std::size_t count);

// Offers take the names directory/prefix + six random letters + suffix until it makes one: take answers
// true when it made the name, false with errno when it could not (EEXIST, a name already there, moves on to
// the next). True with the name made in name; false with errno when none could be made.
bool TakeUniqueName(const std::string& directory, const std::string& prefix, const std::string& suffix,
                    const std::function<bool(const std::string&)>& take, std::string& name);

// Creates a new file prefix + six random letters + suffix in directory, with mode (less the umask), never
// through a link and never one that exists, held as being written (HoldAsBeingWritten) while the descriptor
// stays open. The descriptor (read and write), with the file's path in name; -1 with errno when no such file
// could be made.
int CreateUniqueFile(const std::string& directory, const std::string& prefix, const std::string& suffix, mode_t mode,
                     std::string& name);

// What a replacement takes over from the file it replaces.
struct FileAttributes {
    mode_t mode = 0; // permission bits, setuid, setgid and sticky included
    uid_t owner = 0;
    gid_t group = 0;
};

// The attributes of the file path names (links followed); false with errno when there is none.
bool ReadAttributes(const std::string& path, FileAttributes& attributes);
// Gives the open file the attributes: the owner and group where the runner may give them (only the group
// when it may not give the owner, neither when it may give neither), then the mode. False with errno when a
// step failed for another reason than the runner's rights.
bool KeepAttributes(int descriptor, const FileAttributes& attributes);
// The permission bits a file created now gets: 0666 less the umask, which stays as it is.
mode_t NewFileMode();

// Moves temporary over target (whatever stands there) in one rename, only while temporary still names the file
// written, regular and of one name (no link or other file put under it since, no second name given it), and,
// where replaced is given, target still names that file (the one the new contents were made from). Right
// before the rename both are looked at, and target must be the file written afterwards. False with errno:
// EBUSY when the temporary name no longer holds the file written (or target is not it after the move),
// ESTALE when target no longer holds replaced, else the rename's; the two names are then as they were, unless
// another user swapped one of them between the look and the rename.
bool ReplaceWith(const std::string& temporary, const FileId& written, const std::string& target,
                 const FileId* replaced = nullptr);
// The same where nothing stands at target yet; false (EEXIST) when something does.
bool PlaceWithoutReplacing(const std::string& temporary, const FileId& written, const std::string& target);
// Keeps temporary beside target, which it may not replace: moves it (PlaceWithoutReplacing, links followed
// as FollowLinks does) to the first free name of target's stem + ".part", ".part2", ... ".part100" + its
// extension in temporary's directory, the stem shortened (never inside a UTF-8 character) where the name
// would be longer than the folder takes; where every one is taken it keeps its own name. Where it is, in
// full, in placed. False with errno at the first error other than a taken name; the temporary then keeps
// its name, which placed gives.
bool PlacePartBeside(const std::string& temporary, const FileId& written, const std::string& target,
                     std::string& placed);

// Keeps the finished file open as descriptor beside target when it could not take target's name, so that
// nothing written is lost: where temporary still holds it, that name moves (PlacePartBeside); else it gets a
// new name from its descriptor (a file without one, or one another user moved away), or where it has none
// left at all (its name was replaced) a copy of it is made. Where it is, in full, in placed; false with errno
// when none of these could be done.
bool KeepWrittenBeside(int descriptor, const std::string& temporary, const std::string& target, std::string& placed);

// A file held as being written: other programs that rewrite files whole (qdx on a folder) pass over it, since
// their rewrite would take its name from under the program writing it. The hold lasts until the last
// descriptor of that open file is closed, so a killed writer leaves none.
bool HoldAsBeingWritten(int descriptor);
// Whether another open of the file open as descriptor holds it as being written.
bool IsBeingWritten(int descriptor);

} // namespace qdbase
