#include "batch/WholeCharacters.h"

namespace {

bool Continues(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the character that byte starts; 1 for a byte that starts none.
std::size_t CharacterLength(unsigned char byte) {
    if (byte >= 0xF0 && byte < 0xF8) return 4;
    if (byte >= 0xE0 && byte < 0xF0) return 3;
    if (byte >= 0xC0 && byte < 0xE0) return 2;
    return 1;
}

} // namespace

std::size_t WholeCharactersWithin(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    // The lead byte of a character the limit falls in lies at most three bytes before it.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const auto byte = static_cast<unsigned char>(text[limit - back]);
        if (Continues(byte)) continue;
        return CharacterLength(byte) > back ? limit - back : limit;
    }
    return limit;
}
