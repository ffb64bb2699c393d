// Writing one key of a private-profile file: the file's text with the key's line put in, written whole as a
// replacement of the file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "plat/profile.h"
#include "profile_charset.h"
#include "profile_text.h"
#include "qdbase/FileIo.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"

namespace plat {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool HasLineEnd(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool BlankAtAnEnd(std::string_view text) { return !text.empty() && (Blank(text.front()) || Blank(text.back())); }

// Names that a line holds so that the reader finds them again.
bool WritableNames(std::string_view section, std::string_view key) {
    if (HasLineEnd(section) || BlankAtAnEnd(section) || section.find(']') != std::string_view::npos) return false;
    if (HasLineEnd(key) || BlankAtAnEnd(key) || key.find('=') != std::string_view::npos) return false;
    return key.empty() || (key.front() != '[' && key.front() != ';');
}

// The value as the line holds it: the reader drops blanks and one pair of quotes at its ends, which quotes
// of our own then keep.
std::string WrittenValue(std::string_view value) {
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (quoted || BlankAtAnEnd(value)) return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// New lines end as the file's first line does.
std::string LineEndOf(const std::string& text) {
    const std::size_t newline = text.find('\n');
    return newline != std::string::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

std::string WithKeyLine(std::string text, const char* section, const char* key, const std::string& line) {
    const detail::KeyPlace place = detail::FindKey(text, section, key);
    if (place.key) return text.replace(place.key->begin, place.key->end - place.key->begin, line);
    const std::string end = LineEndOf(text);
    // A last line without its line end gets one before anything follows it.
    const auto insert = [&](std::size_t at, const std::string& lines) {
        const bool unended = at == text.size() && !text.empty() && text.back() != '\n';
        return text.insert(at, (unended ? end : "") + lines);
    };
    if (place.sectionEnd) return insert(place.sectionEnd->next, line + end);
    return insert(text.size(), "[" + std::string(section) + "]" + end + line + end);
}

// What the file holds now (nothing when it is not there yet); false with errno when it cannot be read
// whole. Opened by the name its links lead to, so that a link put in its place since is not followed.
bool ReadCurrentText(const std::string& path, std::string& text) {
    text.clear();
    const int fd = qdbase::OpenRegularFile(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT;
    int error = 0;
    const CPrivateProfile::State state = detail::ReadProfileText(fd, text, error);
    close(fd);
    if (state == CPrivateProfile::State::kRead) return true;
    errno = state == CPrivateProfile::State::kTooLarge ? EFBIG : error;
    return false;
}

BOOL Failed(int error) {
    errno = error;
    return FALSE;
}

// Discards the new file first, which may change errno.
BOOL Failed(qdbase::CReplacementFile& file, int error) {
    file.Discard();
    return Failed(error);
}

} // namespace

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!section || !key || !value || !fileName || !*fileName || !WritableNames(section, key) || HasLineEnd(value))
        return Failed(EINVAL);
    // The reader takes a line that is no UTF-8 for Latin-1, and would read other text than was written.
    if (!detail::IsUtf8(section) || !detail::IsUtf8(key) || !detail::IsUtf8(value)) return Failed(EINVAL);
    const std::string line = std::string(key) + "=" + WrittenValue(value);

    qdbase::CReplacementFile file;
    if (!file.Open(fileName)) return FALSE;
    std::string text;
    if (!ReadCurrentText(file.TargetPath(), text)) return Failed(file, errno);
    text = WithKeyLine(std::move(text), section, key, line);
    // A file the reader would refuse whole loses every setting in it.
    if (text.size() > kLargestProfileFile) return Failed(file, EFBIG);
    if (!qdbase::WriteWhole(file.Descriptor(), text.data(), text.size())) return Failed(file, errno);
    return file.Commit() ? TRUE : FALSE;
}

} // namespace plat
