// The character set of a private-profile line: UTF-8, or Latin-1 (as Windows' own files are) where its
// bytes are not valid UTF-8. Internal to the platform library.
#pragma once

#include <string>
#include <string_view>

namespace plat::detail {

// Whether bytes are valid UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes);

// Latin-1 bytes as UTF-8 text, each byte the character of its value.
std::string Latin1AsUtf8(std::string_view bytes);

} // namespace plat::detail
