/*
 * Derives a plug-in's id from the tail of its file name and compares ids without regard to case.
 */
#include "codecs/CodecId.h"

#include <cctype>

std::array<char, 4> CodecIdFromPath(std::string_view path) {
    std::string_view name = path;
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // A leading dot is no extension: ".so" keeps its whole name.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::array<char, 4> id{' ', ' ', ' ', ' '};
    const std::size_t take = name.size() < 4 ? name.size() : 4;
    // The last four characters are kept: "qd3214_4" gives "14_4", and "ab" gives "ab" and two
    // blanks.
    for (std::size_t i = 0; i < take; ++i) id[i] = name[name.size() - take + i];
    return id;
}

bool SameCodecId(const char* a, const char* b) {
    for (int i = 0; i < 4; ++i) {
        const int left = std::tolower(static_cast<unsigned char>(a[i]));
        if (left != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}
