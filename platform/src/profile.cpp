#include "plat/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace plat {
namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(blanks);
    return text.substr(begin, end - begin + 1);
}

// A line longer than this holds no setting anyone wrote: it is passed over as a whole, and the lines after
// it still count.
constexpr std::size_t kLongestLine = 64 * 1024;

// The file's lines, read in chunks, each without its line end and never longer than kLongestLine.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    // False at the end of the file; a read that fails ends it too.
    bool Next(std::string& line) {
        line.clear();
        bool started = false;
        bool tooLong = false;
        for (;;) {
            if (m_begin == m_end && !Fill()) return started && !tooLong;
            started = true;
            const char* begin = m_chunk + m_begin;
            const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_begin));
            const std::size_t take = newline ? static_cast<std::size_t>(newline - begin) : m_end - m_begin;
            m_begin += newline ? take + 1 : take;
            if (!tooLong && line.size() + take > kLongestLine) {
                tooLong = true;
                line.clear();
            }
            if (!tooLong) line.append(begin, take);
            if (!newline) continue;
            if (!tooLong) return true;
            started = tooLong = false;
        }
    }

private:
    bool Fill() {
        ssize_t n;
        do {
            n = read(m_fd, m_chunk, sizeof m_chunk);
        } while (n < 0 && errno == EINTR);
        m_begin = 0;
        m_end = n > 0 ? static_cast<std::size_t>(n) : 0;
        return n > 0;
    }

    int m_fd;
    char m_chunk[8192];
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// A descriptor of the regular file, or -1. Opened without blocking, so that a FIFO or a device in the file's
// place cannot stall the program; it is refused like a missing file.
int OpenRegularFile(const char* fileName) {
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::optional<std::string> FindValue(const char* section, const char* key, const char* fileName) {
    if (!section || !key || !fileName || !*fileName) return std::nullopt;
    const int fd = OpenRegularFile(fileName);
    if (fd < 0) return std::nullopt;
    LineReader lines(fd);
    std::optional<std::string> found;
    std::string line;
    bool inSection = false;
    bool first = true;
    while (!found && lines.Next(line)) {
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        first = false;
        const std::string text = Trim(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            const std::size_t close = text.find(']');
            inSection = close != std::string::npos && strcasecmp(Trim(text.substr(1, close - 1)).c_str(), section) == 0;
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (strcasecmp(Trim(text.substr(0, equals)).c_str(), key) != 0) continue;
        std::string value = Trim(text.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        found = std::move(value);
    }
    close(fd);
    return found;
}

} // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                              const char* fileName) {
    if (!buffer || size == 0) return 0;
    std::optional<std::string> value = FindValue(section, key, fileName);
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

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    std::optional<std::string> value = FindValue(section, key, fileName);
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

} // namespace plat
