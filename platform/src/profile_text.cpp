/*
 * Splits a profile file's text into lines and classifies each one as a section header, a key, a
 * broken header or something else. Each line keeps its offsets into the text, so a writer can
 * replace it or insert after it. FindKey walks the lines through ProfileLines::Next to find a key
 * in a section of the given name. ValueOf turns a key line into UTF-8 text. ReadProfileText loads
 * the whole file within kLargestProfileFile. Names of lines that are not valid UTF-8 are converted
 * from Latin-1 before they are compared.
 */
#include "profile_text.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "profile_charset.h"

namespace plat::detail {
namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(blanks);
    // end is the last non-blank index, so the length counts both ends: for "  ab " begin is 2, end
    // is 3 and the length is 2.
    return text.substr(begin, end - begin + 1);
}

// An empty name may have no storage at all, and strncasecmp must not be handed a null pointer.
bool SameName(std::string_view name, const char* wanted) {
    return name.size() == std::strlen(wanted) && (name.empty() || strncasecmp(name.data(), wanted, name.size()) == 0);
}

bool SameName(const ProfileLine& line, const char* wanted) {
    return line.latin1 ? SameName(Latin1AsUtf8(line.name), wanted) : SameName(line.name, wanted);
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void Classify(std::string_view text, ProfileLine& line) {
    line.kind = ProfileLine::Kind::kOther;
    // The caller reuses one ProfileLine, so whatever an earlier line set is cleared first.
    line.name = line.value = {};
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == ';') return;
    if (trimmed[0] == '[') {
        const std::size_t close = trimmed.find(']');
        if (close == std::string_view::npos) {
            line.kind = ProfileLine::Kind::kBrokenSection;
            return;
        }
        line.kind = ProfileLine::Kind::kSection;
        // Text after the first ']' is ignored: "[a] x" names section "a".
        line.name = Trim(trimmed.substr(1, close - 1));
        return;
    }
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) return;
    line.kind = ProfileLine::Kind::kKey;
    line.name = Trim(trimmed.substr(0, equals));
    line.value = Trim(trimmed.substr(equals + 1));
}

} // namespace

bool ProfileLines::Next(ProfileLine& line) {
    while (m_position < m_text.size()) {
        std::size_t begin = m_position;
        const std::size_t newline = m_text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? m_text.size() : newline;
        m_position = newline == std::string_view::npos ? end : end + 1;
        // The mark is skipped only at offset 0, which moves the first line's begin but not
        // m_position.
        if (begin == 0 && m_text.substr(0, kByteOrderMark.size()) == kByteOrderMark) begin = kByteOrderMark.size();
        line.begin = begin;
        // The classified text still holds a trailing '\r', and Trim removes it there.
        line.end = end > begin && m_text[end - 1] == '\r' ? end - 1 : end;
        line.next = m_position;
        const std::string_view text = m_text.substr(begin, end - begin);
        Classify(text, line);
        // The whole line is checked, so one invalid byte anywhere makes both its name and its
        // value Latin-1.
        line.latin1 = !IsUtf8(text);
        return true;
    }
    return false;
}

KeyPlace FindKey(std::string_view text, const char* section, const char* key) {
    KeyPlace place;
    if (!section || !key) return place;
    ProfileLines lines(text);
    ProfileLine line;
    bool inSection = false;
    // Only the first section of the wanted name moves sectionEnd. A later section with that name
    // can still supply the key, but not the insertion point.
    bool inFirstSection = false;
    while (lines.Next(line)) {
        switch (line.kind) {
        case ProfileLine::Kind::kOther:
            break;
        case ProfileLine::Kind::kSection:
        case ProfileLine::Kind::kBrokenSection:
            inFirstSection = false;
            // A broken header also ends the current section, but it never starts one.
            inSection = line.kind == ProfileLine::Kind::kSection && SameName(line, section);
            if (inSection && !place.sectionEnd) {
                place.sectionEnd = line;
                inFirstSection = true;
            }
            break;
        case ProfileLine::Kind::kKey:
            if (!inSection) break;
            if (inFirstSection) place.sectionEnd = line;
            if (SameName(line, key)) {
                place.key = line;
                return place;
            }
            break;
        }
    }
    return place;
}

std::string ValueOf(const ProfileLine& line) {
    std::string_view value = line.value;
    // Quotes are dropped only when the same mark opens and closes: "a" becomes a, while "a' is
    // kept as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return line.latin1 ? Latin1AsUtf8(value) : std::string(value);
}

CPrivateProfile::State ReadProfileText(int fd, std::string& text, int& error) {
    using State = CPrivateProfile::State;
    text.clear();
    error = 0;
    struct stat st {};
    // The size from fstat is checked before any read, so an oversized file is refused without
    // being read.
    State state = fstat(fd, &st) != 0                                            ? State::kAbsent
                  : static_cast<std::uint64_t>(st.st_size) > kLargestProfileFile ? State::kTooLarge
                                                                                 : State::kRead;
    if (state == State::kAbsent) error = errno;
    // One byte more than the bound: a file that grew since it was looked at is refused too.
    char chunk[65536];
    while (state == State::kRead) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // Interrupted reads retry, and a read of 0 ends the loop as end of file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n < 0) {
                error = errno;
                state = State::kAbsent;
            }
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > kLargestProfileFile) state = State::kTooLarge;
    }
    // No partial or oversized text leaves here: any state other than kRead returns text empty.
    if (state != State::kRead) text.clear();
    return state;
}

} // namespace plat::detail
