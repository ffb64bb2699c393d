/*
 * Reads a profile (INI) file whole into memory once per CPrivateProfile, then answers GetString
 * and GetInt from that text through detail::FindKey and detail::ValueOf. GetPrivateProfileString
 * and GetPrivateProfileInt build a fresh CPrivateProfile per call, so each rereads the file. A
 * missing or unopenable file leaves the text empty with state kAbsent, so every lookup gives its
 * default.
 */
#include "plat/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "profile_text.h"
#include "qdbase/RegularFile.h"

namespace plat {
namespace {

// The whole file, at most kLargestProfileFile bytes of it. Opened without blocking, so that a FIFO or a
// device in the file's place cannot stall the program; it reads as a missing file.
CPrivateProfile::State ReadProfileFile(const char* fileName, std::string& text, int& error) {
    text.clear();
    error = ENOENT;
    // Empty text and ENOENT are set before any return, so a null or empty name reads as a missing
    // file.
    if (!fileName || !*fileName) return CPrivateProfile::State::kAbsent;
    const int fd = qdbase::OpenRegularFile(fileName, O_RDONLY);
    // errno is taken right after the open, before close or any other call can change it.
    error = fd < 0 ? errno : 0;
    if (fd < 0) return CPrivateProfile::State::kAbsent;
    const CPrivateProfile::State state = detail::ReadProfileText(fd, text, error);
    close(fd);
    return state;
}

std::optional<std::string> FindValue(std::string_view text, const char* section, const char* key) {
    const detail::KeyPlace place = detail::FindKey(text, section, key);
    // An absent key gives nullopt so the caller uses the default; a key with an empty value is not
    // absent.
    if (!place.key) return std::nullopt;
    return detail::ValueOf(*place.key);
}

DWORD CopyValue(const std::optional<std::string>& value, const char* defaultValue, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string text;
    if (value) {
        text = *value;
    } else if (defaultValue) {
        text = defaultValue;
        // Trailing spaces are trimmed from the default only: "abc  " becomes "abc", and an
        // all-space default becomes empty because npos + 1 wraps to 0.
        text.erase(text.find_last_not_of(' ') + 1);
    }
    // Truncated to fit: "hello" into 4 bytes stores "hel" and returns 3.
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT IntegerValue(const std::optional<std::string>& value, int defaultValue) {
    // An empty value counts as missing and gives the default.
    if (!value || value->empty()) return static_cast<UINT>(defaultValue);
    const char* p = value->c_str();
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits stop adding once n reaches 2^32, which keeps the 64-bit total from overflowing on
        // a long number; reading ends at the first non-digit, so "12abc" gives 12.
        if (n < (std::int64_t{1} << 32)) n = n * 10 + (*p - '0');
        ++p;
    }
    // A negative value wraps in the conversion: "-5" returns 4294967291.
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
    // A temporary profile per call: the file is read again each time.
    return CPrivateProfile(fileName).GetString(section, key, defaultValue, buffer, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    return CPrivateProfile(fileName).GetInt(section, key, defaultValue);
}

} // namespace plat
