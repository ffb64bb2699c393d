// A 38-byte cell as 32 bit fields (9 and 10 bits wide in turn, least significant bit first).
#pragma once

#include <cstdint>

inline constexpr int kCellFields = 32;

void UnpackCellFields(const std::uint8_t* cell, std::uint16_t* fields);
void PackCellFields(const std::uint16_t* fields, std::uint8_t* cell);
