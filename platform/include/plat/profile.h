// Private-profile (.ini) files: "[section]" lines, then "key=value" lines; ';' starts a comment line.
#pragma once

#include <cstddef>
#include <string>

#include "plat/types.h"

namespace plat {

// A settings file larger than this holds no settings anyone wrote: it is not read at all.
inline constexpr std::size_t kLargestProfileFile = std::size_t{1} << 20;

// Sections and keys match without regard to case; the value loses its surrounding blanks and one pair of
// enclosing quotes. A line that is not valid UTF-8 is Latin-1, as Windows' own files are: its name and value
// are read as such, and the value copied as UTF-8. An absent key, section or file gives the default (null:
// empty); only a regular file of at most kLargestProfileFile bytes is read, its lines of any length. At most
// size - 1 bytes are copied; returns the number copied.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                              const char* fileName);
// The value's leading decimal number (optional sign; no digits reads as 0), or the default when the key is
// absent or its value empty.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

// Writes value as key's value in section, so that the reader above then finds it: the key's line is
// replaced where the reader finds the key, a missing key goes at the end of the section's first block, a
// missing section at the end of the file, and a missing file is made. A value with blanks or matching quotes
// at its ends is written in quotes. The file is replaced whole, by a new one written beside it (the file
// rules of qdbase::CReplacementFile): only a regular file is written, and a link of another user is not
// followed. FALSE with errno: EINVAL for a name or value no line can hold (a line end, blanks around a
// name, ']' in a section, '=' in a key or a key that starts with '[' or ';', text that is no UTF-8) or a
// null one; EFBIG when the file is, or would become, larger than kLargestProfileFile; EPERM for another user's
// link; else the error of the check, the read or the replacement (EINVAL: no regular file).
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// A private-profile file read once, for a reader of many keys: the lookups answer as the two functions
// above do, from the text read when the object was made.
class CPrivateProfile {
public:
    enum class State {
        kRead,
        kAbsent,   // no such file, no regular file, or not readable: every key gives its default
        kTooLarge, // more than kLargestProfileFile bytes: not read, every key gives its default
    };

    explicit CPrivateProfile(const char* fileName);

    State GetState() const { return state_; }
    // Why a file reads as absent: the error of its open or read (EINVAL: no regular file); 0 otherwise.
    int GetError() const { return error_; }
    DWORD GetString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size) const;
    UINT GetInt(const char* section, const char* key, int defaultValue) const;

private:
    std::string text_;
    int error_ = 0;
    State state_ = State::kAbsent;
};

} // namespace plat
