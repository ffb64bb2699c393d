// A tool's output: a new file in the target's directory that takes the target's place only
// once it is complete, so that a failure or a kill leaves the previous file as it was.
// The new file has no name while it is written where the system allows (O_TMPFILE), else a
// short temporary one. A target that is a symbolic link is replaced at the file it names.
#pragma once

#include <sys/types.h>

#include <string>

class CReplacementFile {
public:
    CReplacementFile() = default;
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;
    ~CReplacementFile(); // discards a file that was not committed

    // Creates the new file for target; false with errno set. An existing target must be a
    // regular file that the user may write (EACCES, EINVAL otherwise).
    bool Open(const char* target);
    // A path that opens the new file, for openers that take paths.
    const char* Path() const { return m_path.c_str(); }
    // Flushes the new file to disk, gives it the mode (and where the user may, owner and
    // group) of the file it replaces, and puts it in the target's place; false with errno set
    // when it could not (the target then stays as it was).
    bool Commit();
    // Removes the new file; the target stays as it was.
    void Discard();

private:
    bool OpenUnnamed();
    bool OpenNamed();
    bool LinkIn();

    int m_fd = -1;
    std::string m_target;    // the file to replace, links followed
    std::string m_directory; // where it and the new file lie
    std::string m_path;      // what Path gives
    std::string m_temporary; // the new file's name, when it has one
    bool m_replaces = false; // a file stands at the target
    mode_t m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
};
