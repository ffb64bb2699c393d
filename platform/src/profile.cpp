#include "plat/profile.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <fstream>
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

std::optional<std::string> FindValue(const char* section, const char* key, const char* fileName) {
    if (!section || !key || !fileName || !*fileName) return std::nullopt;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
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
        return value;
    }
    return std::nullopt;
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
