// Cutting UTF-8 text to a number of bytes without cutting a character in two.
#pragma once

#include <cstddef>
#include <string_view>

// The length of text's longest start of at most limit bytes that ends between two characters: a character
// the limit falls in is left out whole. Bytes that start no character count as one each.
std::size_t WholeCharactersWithin(std::string_view text, std::size_t limit);
