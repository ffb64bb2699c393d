// Option values of the codec's console programs, read in full: "12x" or "" is no number.
#pragma once

#include <charconv>
#include <cstring>
#include <system_error>

namespace qdcodec {

template <typename T>
bool ParseOptionValue(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && stop == end && stop != text;
}

} // namespace qdcodec
