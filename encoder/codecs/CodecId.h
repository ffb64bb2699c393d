// A codec plug-in's four-character id: the four characters before the extension of its file name ("14_4"
// for qd3214_4.so), padded with blanks when the name is shorter.
#pragma once

#include <array>
#include <string_view>

std::array<char, 4> CodecIdFromPath(std::string_view path);
// Compares four characters each, ignoring the case of ASCII letters.
bool SameCodecId(const char* a, const char* b);
