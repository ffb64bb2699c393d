// A new file in a target's directory that takes the target's place only once it is complete, so that a
// failure or a kill leaves the previous file as it was. The new file has no name while it is written where
// the system allows (O_TMPFILE), else a short random one, and is its owner's alone (kWritingMode); either
// way it is written through the descriptor it was created with, which holds it as being written. A target that is a link is replaced at the
// file it names, when the link may be followed (MayFollowLinkOf).
#pragma once

#include <sys/types.h>

#include <string>

#include "qdbase/FileCommit.h"
#include "qdbase/RegularFile.h"
#include "qdbase/TemporaryFile.h"

namespace qdbase {

// Whether new contents may take target's place by the rules Open applies (links followed by MayFollowLinkOf,
// nothing there or a regular file the user may write, and in a sticky folder may also rename over), in a
// directory the user may add files to. False with errno; refusedLink tells that a link on the way is another
// user's.
bool MayReplace(const char* target, bool& refusedLink);

// Removes name only while it still stands for the file id names (not a link to it, nor another file that
// another user put there since): a temporary file that is no longer wanted.
void RemoveIfStill(const std::string& name, const FileId& id);

class CReplacementFile {
public:
    CReplacementFile() = default;
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;
    ~CReplacementFile(); // discards a file that was not committed

    // Creates the new file for target; false with errno set. An existing target must be a regular file that
    // the user may write and replace (EACCES, EPERM in a sticky folder, EINVAL otherwise); a link of another
    // user is refused (RefusedLink).
    bool Open(const char* target);
    // The target must still be this file when the new one takes its place: the file the new contents were
    // made from, for a rewrite in place. A file another program put there meanwhile stays.
    void ExpectTarget(const FileId& replaced) {
        m_expected = replaced;
        m_expects = true;
    }
    // The new file, open for reading and writing; -1 before Open.
    int Descriptor() const { return m_fd; }
    // The target was a link that may not be followed.
    bool RefusedLink() const { return m_refusedLink; }
    // The file replaced, its links followed; empty before Open.
    const std::string& TargetPath() const { return m_target; }
    // Puts the new file in the target's place by CommitFile, with what the file it replaces has then
    // (KeepAttributes) or a new file's mode; false with errno set when it could not, and the target stays as
    // it was. Where the target is no longer the file expected (ESTALE) or the new file's name no longer holds
    // it (EBUSY), the finished file is kept beside the target (KeptPath); otherwise it is removed.
    bool Commit();
    // Where a finished file that could not take the target's place was kept; empty when it was not.
    const std::string& KeptPath() const { return m_kept; }
    // Removes the new file; the target stays as it was.
    void Discard();

private:
    bool OpenUnnamed();
    bool OpenNamed();
    bool LinkIn();

    int m_fd = -1;
    std::string m_target;    // the file to replace, links followed
    std::string m_directory; // where it and the new file lie
    std::string m_temporary; // the new file's name, when it has one
    std::string m_kept;
    FileId m_written;  // the new file
    FileId m_expected; // what the target must be at the commit, when m_expects
    bool m_expects = false;
    bool m_replaces = false; // a file stands at the target
    bool m_refusedLink = false;
};

} // namespace qdbase
