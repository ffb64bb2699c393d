// Time texts of the edit layer: [[[days:]hours:]minutes:]seconds[.tenths], in tenths.
#include <cstring>

#include "edit/Editor.h"

namespace {

constexpr std::uint64_t kFieldFactor[] = {10, 600, 36000, 864000}; // seconds, minutes, hours, days

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at text, up to the first non-digit; held below 2^32 so that no
// field times its factor can overflow.
std::uint64_t DecimalAt(const char* text) {
    std::uint64_t value = 0;
    for (; IsDigit(*text); ++text) {
        value = value * 10 + static_cast<std::uint64_t>(*text - '0');
        if (value > UINT32_MAX) value = UINT32_MAX;
    }
    return value;
}

std::uint32_t Saturate(std::uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
}

} // namespace

std::uint32_t CEditor::ParseTime(const char* text) {
    if (text == nullptr) return 0;
    std::uint64_t total = 0;
    std::size_t field = 0;
    // Read from the last character back; a ":" or the first character closes a field.
    for (std::size_t k = std::strlen(text); k-- > 0 && field < std::size(kFieldFactor);) {
        const char c = text[k];
        if (c == '.' && IsDigit(text[k + 1])) total += static_cast<std::uint64_t>(text[k + 1] - '0');
        if (c == ':') {
            total += DecimalAt(text + k + 1) * kFieldFactor[field++];
        } else if (k == 0) {
            total += DecimalAt(text) * kFieldFactor[field++];
        }
    }
    return Saturate(total);
}

bool ParseRange(const char* startText, const char* endText, std::uint32_t& start, std::uint64_t& end, bool& hasEnd) {
    start = CEditor::ParseTime(startText);
    hasEnd = endText != nullptr;
    if (!hasEnd) return true;
    if (endText[0] == '+') {
        end = std::uint64_t{start} + CEditor::ParseTime(endText + 1);
    } else {
        end = CEditor::ParseTime(endText);
    }
    return end >= start;
}
