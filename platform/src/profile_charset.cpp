/*
 * Checks whether bytes are well-formed UTF-8, and re-encodes Latin-1 bytes as UTF-8. Together they
 * let a profile line that fails the check still be read as text, with each of its bytes taken as
 * one character.
 */
#include "profile_charset.h"

namespace plat::detail {
namespace {

bool Within(unsigned char byte, unsigned char low, unsigned char high) { return byte >= low && byte <= high; }

} // namespace

bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The first continuation byte's range rules out the long forms, the surrogates and what lies past
        // U+10FFFF; the others are any continuation byte.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (Within(lead, 0xC2, 0xDF)) {
            length = 2;
        } else if (Within(lead, 0xE0, 0xEF)) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (Within(lead, 0xF0, 0xF4)) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // Bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5 upward
            // never start a sequence.
            return false;
        }
        // A sequence cut off by the end of the text fails: a lead 0xE2 at the last index leaves 1
        // byte where 3 are needed.
        if (bytes.size() - i < length) return false;
        if (!Within(static_cast<unsigned char>(bytes[i + 1]), low, high)) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!Within(static_cast<unsigned char>(bytes[i + k]), 0x80, 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

std::string Latin1AsUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // For example, byte 0xE9 becomes 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace plat::detail
