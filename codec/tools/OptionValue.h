// Option values of the codec's console programs, read in full: "12x" or "" is no number.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace qdcodec {

template <typename T>
bool ParseOptionValue(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    const auto [stop, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && stop == end && stop != text;
}

// The number given to option --`name`; false after a line on standard error that says so.
template <typename T>
bool ReadOptionNumber(const char* program, const char* name, const char* text, T& value) {
    if (ParseOptionValue(text, value)) return true;
    std::fprintf(stderr, "%s: --%s takes a number, not '%s'\n", program, name, text);
    return false;
}

} // namespace qdcodec
