#include "qdclip/BoundedString.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "DbcsQuery.h"

namespace {

int g_dbcsAnswer = -1; // -1: not asked yet

} // namespace

bool IsDbcsSystem() {
    if (g_dbcsAnswer < 0) g_dbcsAnswer = MB_CUR_MAX > 1 ? 1 : 0;
    return g_dbcsAnswer == 1;
}

void ForgetDbcsAnswer() { g_dbcsAnswer = -1; }

bool IsDbcsLeadByte(std::uint8_t byte) {
    if (!IsDbcsSystem()) return false;
    std::mbstate_t state{};
    const char c = static_cast<char>(byte);
    return std::mbrlen(&c, 1, &state) == static_cast<std::size_t>(-2);
}

std::size_t WholeCharacterPrefix(const char* text, std::size_t length) {
    if (!IsDbcsSystem()) return length;
    std::mbstate_t state{};
    std::size_t pos = 0;
    while (pos < length) {
        const std::size_t n = std::mbrlen(text + pos, length - pos, &state);
        if (n == static_cast<std::size_t>(-2)) break; // a character cut short: drop it
        if (n == static_cast<std::size_t>(-1) || n == 0) {
            // Not a character of this set (or a NUL): a byte of its own.
            state = std::mbstate_t{};
            ++pos;
            continue;
        }
        pos += n;
    }
    return pos;
}

void CopyBoundedString(char* buffer, const char* text, std::uint16_t size) {
    if (size == 0 || buffer == nullptr) return;
    std::size_t n = 0;
    if (text != nullptr) {
        n = std::strlen(text);
        if (n > static_cast<std::size_t>(size - 1)) n = size - 1;
        n = WholeCharacterPrefix(text, n);
        std::memmove(buffer, text, n); // text may be the buffer itself
    }
    std::memset(buffer + n, 0, size - n);
}
