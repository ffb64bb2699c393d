// Big-endian conversions: each takes a value whose bytes in memory are in one order and
// returns the value with its bytes in the other; every one is its own inverse.
#pragma once

#include <cstdint>

std::uint32_t U32FromBigEndian(std::uint32_t value);
std::uint32_t U32ToBigEndian(std::uint32_t value);
std::uint16_t U16FromBigEndian(std::uint16_t value);
std::uint16_t U16ToBigEndian(std::uint16_t value);

// Loads and stores of big-endian integers at a byte pointer.
std::uint32_t LoadU32BigEndian(const std::uint8_t* p);
std::uint16_t LoadU16BigEndian(const std::uint8_t* p);
void StoreU32BigEndian(std::uint8_t* p, std::uint32_t value);
void StoreU16BigEndian(std::uint8_t* p, std::uint16_t value);
