#include "plat/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "qdbase/RegularFile.h"

namespace plat {
namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

// An empty name may have no storage at all, and strncasecmp must not be handed a null pointer.
bool SameName(std::string_view name, const char* wanted) {
    return name.size() == std::strlen(wanted) && (name.empty() || strncasecmp(name.data(), wanted, name.size()) == 0);
}

// A line longer than this holds no setting anyone wrote: it is passed over as a whole, and the lines after
// it still count.
constexpr std::size_t kLongestLine = 64 * 1024;

// The text's lines, each without its line end, never longer than kLongestLine.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        while (position_ < text_.size()) {
            const std::size_t begin = position_;
            const std::size_t newline = text_.find('\n', begin);
            const std::size_t end = newline == std::string_view::npos ? text_.size() : newline;
            position_ = newline == std::string_view::npos ? end : end + 1;
            if (end - begin <= kLongestLine) {
                line = text_.substr(begin, end - begin);
                return true;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t position_ = 0;
};

// The whole file, at most kLargestProfileFile bytes of it. Opened without blocking, so that a FIFO or a
// device in the file's place cannot stall the program; it reads as a missing file.
CPrivateProfile::State ReadProfileFile(const char* fileName, std::string& text, int& error) {
    using State = CPrivateProfile::State;
    text.clear();
    error = ENOENT;
    if (!fileName || !*fileName) return State::kAbsent;
    const int fd = qdbase::OpenRegularFile(fileName, O_RDONLY);
    error = fd < 0 ? errno : 0;
    if (fd < 0) return State::kAbsent;
    struct stat st {};
    State state = fstat(fd, &st) != 0                                            ? State::kAbsent
                  : static_cast<std::uint64_t>(st.st_size) > kLargestProfileFile ? State::kTooLarge
                                                                                 : State::kRead;
    if (state == State::kAbsent) error = errno;
    // One byte more than the bound: a file that grew since it was looked at is refused too.
    char chunk[65536];
    while (state == State::kRead) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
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
    close(fd);
    if (state != State::kRead) text.clear();
    return state;
}

std::optional<std::string> FindValue(std::string_view text, const char* section, const char* key) {
    if (!section || !key) return std::nullopt;
    LineReader lines(text);
    std::string_view line;
    bool inSection = false;
    bool first = true;
    while (lines.Next(line)) {
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        first = false;
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';') continue;
        if (trimmed[0] == '[') {
            const std::size_t close = trimmed.find(']');
            inSection = close != std::string_view::npos && SameName(Trim(trimmed.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos || !SameName(Trim(trimmed.substr(0, equals)), key)) continue;
        std::string_view value = Trim(trimmed.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

DWORD CopyValue(const std::optional<std::string>& value, const char* defaultValue, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string text;
    if (value) {
        text = *value;
    } else if (defaultValue) {
        text = defaultValue;
        text.erase(text.find_last_not_of(' ') + 1);
    }
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT IntegerValue(const std::optional<std::string>& value, int defaultValue) {
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < (std::int64_t{1} << 32)) n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<UINT>(negative ? -n : n);
}

} // namespace

CPrivateProfile::CPrivateProfile(const char* fileName) : state_(ReadProfileFile(fileName, text_, error_)) {}

DWORD CPrivateProfile::GetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 DWORD size) const {
    if (!buffer || size == 0) return 0;
    return CopyValue(FindValue(text_, section, key), defaultValue, buffer, size);
}

UINT CPrivateProfile::GetInt(const char* section, const char* key, int defaultValue) const {
    return IntegerValue(FindValue(text_, section, key), defaultValue);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                              const char* fileName) {
    if (!buffer || size == 0) return 0;
    return CPrivateProfile(fileName).GetString(section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    return CPrivateProfile(fileName).GetInt(section, key, defaultValue);
}

} // namespace plat
