// Replacing a file only once its new contents are whole: whether two paths name one file, the temporary file
// the new contents go to beside it, and the one rename that puts it in the old file's place. Until that
// rename the old file stays as it was, whatever happens to the program, a power cut included. A destination
// that is a link another user made is not followed (refusedLink says so).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plat/types.h"
#include "qdbase/RegularFile.h"

// The two paths name the same file: same device and inode (so other spellings, links and letter case do not
// decide). FALSE when either cannot be looked up.
plat::BOOL IsSameFile(const std::string& first, const std::string& second);

// Whether new contents may take path's place: nothing stands there (links followed) or a regular file that
// the user may write, and the directory that really holds it takes new files. A link, or one that leads
// through links to one, that another user made is not followed (it may have been planted to lead the new
// contents onto one of this user's own files): FALSE, with refusedLink TRUE where given.
plat::BOOL MayReplaceFile(const std::string& path, plat::BOOL* refusedLink = nullptr);

// path leads through a link that may not be followed (another user's at its end, or on the way in a folder
// others may write): a destination there is not even opened to be looked at.
plat::BOOL IsRefusedLink(const std::string& path);

// A temporary file's descriptor of its own, kept open from its creation until the file has taken its place
// or is removed, with what it gets once complete.
class CTemporaryHold;

// Which file a temporary file was made as, so that its name is removed only while it still stands for it,
// and its hold, which every copy of the id shares.
struct TemporaryFileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::shared_ptr<CTemporaryHold> hold;
};

// Creates a new, uniquely named file "tmpencXXXXXX.tmp" in the directory that really holds path (links
// followed), for its owner alone while it is written and held as being written, so that tools mending the
// folder pass over it; once complete it gets what path has then (access rights, owner where the user may give
// it, group), or what a fresh file gets where path does not exist. Its path,
// with descriptor open on it for reading and writing: the new contents are written through that
// descriptor, never by opening the name again; which file it is in id. Empty (descriptor -1) when it cannot
// be created, with refusedLink TRUE where given when path is a link of another user.
std::string CreateTemporaryFileBeside(const std::string& path, int& descriptor, TemporaryFileId& id,
                                      plat::BOOL* refusedLink = nullptr);

// How a temporary file's putting in place ended.
enum class PlaceEnd {
    kPlaced,
    kNotWritten, // it could not be brought to the disk whole: a failed write; it is removed
    kNotPlaced,  // it could not take the name; it stays where it was (kept, empty where that is not known)
    kChanged,    // another program changed a name meanwhile (the file read, or the temporary name): it is
                 // kept beside the file (kept, empty where even that failed), which stays as the other left it
};

// Puts the complete temporary in the place of the file that path names (links followed) in one rename, by
// the rule every program's finished file follows (qdbase::CommitFile). Where replaced is given, path must
// still name that file (the source a rewrite read). Where the result did not take the name, where it is, in
// full, in kept.
PlaceEnd ReplaceFileWith(const std::string& temporary, const TemporaryFileId& id, const std::string& path,
                         const qdbase::FileId* replaced, std::string& kept);

// Keeps what a stopped run coded by the same rule: under path's name where nothing stands there yet, else
// beside it (qdbase::PlacePartBeside). Where it is, in full, in kept; empty when it took path's name.
PlaceEnd KeepPartOf(const std::string& temporary, const TemporaryFileId& id, const std::string& path,
                    std::string& kept);

// Removes a temporary file that is no longer wanted, only while its name still stands for the file id
// names: another user may have put something else under it (nothing for an empty path).
void RemoveTemporaryFile(const std::string& temporary, const TemporaryFileId& id);
