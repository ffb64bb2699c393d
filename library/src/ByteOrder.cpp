/*
 * Converts 16- and 32-bit values between host order and big-endian order. The four From/To
 * functions share one helper, since reversing the bytes is its own inverse, and on a big-endian
 * host the compile-time branch returns the value as it is. The Load and Store functions work byte
 * by byte at a pointer, most significant byte first, so their result does not depend on host order
 * or on the pointer's alignment.
 */
#include "qdclip/ByteOrder.h"

#include <bit>

namespace {

std::uint32_t FromBigEndian(std::uint32_t value) {
    if constexpr (std::endian::native == std::endian::big) {
        return value;
    } else {
        return __builtin_bswap32(value);
    }
}

std::uint16_t FromBigEndian(std::uint16_t value) {
    if constexpr (std::endian::native == std::endian::big) {
        return value;
    } else {
        return __builtin_bswap16(value);
    }
}

} // namespace

std::uint32_t U32FromBigEndian(std::uint32_t value) { return FromBigEndian(value); }
// The same helper as the From direction serves here, because swapping twice gives back the
// original value.
std::uint32_t U32ToBigEndian(std::uint32_t value) { return FromBigEndian(value); }
std::uint16_t U16FromBigEndian(std::uint16_t value) { return FromBigEndian(value); }
std::uint16_t U16ToBigEndian(std::uint16_t value) { return FromBigEndian(value); }

std::uint32_t LoadU32BigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t LoadU16BigEndian(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void StoreU32BigEndian(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 24);
    p[1] = static_cast<std::uint8_t>(value >> 16);
    p[2] = static_cast<std::uint8_t>(value >> 8);
    p[3] = static_cast<std::uint8_t>(value);
}

void StoreU16BigEndian(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}
