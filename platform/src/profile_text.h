// A private-profile file's text as its reader and its writer both see it: the file read whole, its lines,
// and where a key stands. Internal to the platform library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "plat/profile.h"

namespace plat::detail {

// One line of the text.
struct ProfileLine {
    enum class Kind {
        kOther,         // blank, a comment, or no '='
        kSection,       // "[name]"
        kBrokenSection, // '[' without ']': ends the section before it and starts none
        kKey,           // "name=value"
    };
    Kind kind = Kind::kOther;
    std::string_view name;  // the section's or the key's, without surrounding blanks
    std::string_view value; // the key's, without surrounding blanks, its quotes kept
    bool latin1 = false;    // the line is no valid UTF-8: its name and value are Latin-1
    std::size_t begin = 0;  // where the line's text starts (after a byte order mark)
    std::size_t end = 0;    // where it ends (before "\r\n" or "\n")
    std::size_t next = 0;   // where the line after it starts
};

// The text's lines in order, of any length (the file's own bound holds them). A byte order mark before the
// first line is not part of it.
class ProfileLines {
public:
    explicit ProfileLines(std::string_view text) : m_text(text) {}
    bool Next(ProfileLine& line);

private:
    std::string_view m_text;
    std::size_t m_position = 0;
};

// Where a key stands: its first line in a section of that name (sections and keys match without regard to
// case), else, when such a section exists, the last header or key line of the first one.
struct KeyPlace {
    std::optional<ProfileLine> key;
    std::optional<ProfileLine> sectionEnd;
};
KeyPlace FindKey(std::string_view text, const char* section, const char* key);

// A key's value as read, in UTF-8: one pair of enclosing quotes (" or ') dropped.
std::string ValueOf(const ProfileLine& line);

// The file's whole text from a descriptor opened for reading, at most kLargestProfileFile bytes; error is
// the read's errno when the state is kAbsent.
CPrivateProfile::State ReadProfileText(int fd, std::string& text, int& error);

} // namespace plat::detail
