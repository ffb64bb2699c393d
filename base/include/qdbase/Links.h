// Following the symbolic links at a path's end, and which links may be followed at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace qdbase {

// A link at a path's end is followed only when it is the runner's own or root's. Anyone else's link, in a
// folder others may write (a shared upload folder, the system's temporary folder), may have been planted
// there to lead the runner's writes to one of its own files.
bool MayFollowLinkOf(uid_t owner);

// A link on the way (one of the folders a path goes through), which lies in folder: refused only where
// anyone may add names to folder (world-writable or sticky) and the link is neither MayFollowLinkOf's nor
// the folder owner's, as the system's protected links would (they may be off). Elsewhere the folder's owner
// chose who may put links there.
bool MayFollowLinkIn(uid_t owner, const struct stat& folder);

enum class LinkEnd {
    kFollowed, // target names what the links lead to (which need not exist yet)
    kRefused,  // a link on the way is another user's
    kFailed,   // errno: a loop, or a link that cannot be read
};

// Follows the links at path's end, each by MayFollowLinkOf, to the name of what they lead to; every link
// among the folders on the way to each name (and in what the links say) is held to MayFollowLinkIn.
LinkEnd FollowLinks(const std::string& path, std::string& target);

// Whether what a path leads to may be trusted with the runner's own files.
enum class Trust {
    kMissing, // nothing is there
    kTrusted,
    kRefused,
};

// Follows path's links by FollowLinks to what they lead to, left in path and described by st. Trusted only
// when that is no link, is MayFollowLinkOf's, and nobody else may write it (group or others): a sticky
// folder aside, where others may add names but not take the runner's away.
Trust FollowToTrusted(std::string& path, struct stat& st);
// The same for a folder: refused when path leads to anything else.
Trust TrustFolder(std::string path);

// The directory that holds path: "." for a bare name, "/" for a name right under the root.
std::string DirectoryOf(const std::string& path);

} // namespace qdbase
