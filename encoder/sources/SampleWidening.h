// Widening of 8-bit source samples to 16-bit signed PCM.
#pragma once

#include <cstddef>
#include <cstdint>

// ITU-T G.711 mu-law: the complemented byte's low 7 bits index the 14-bit magnitudes (0, 2, 4, ... 8031),
// times 4, negative when bit 7 of the complemented byte is set. 0xFF gives 0, 0x80 gives 32124.
std::int16_t ExpandMuLaw(std::uint8_t byte);
// Unsigned 8-bit PCM: (b - 128) x 256.
std::int16_t WidenPcm8(std::uint8_t byte);

void WidenMuLaw(const std::uint8_t* in, std::size_t count, std::int16_t* out);
void WidenPcm8(const std::uint8_t* in, std::size_t count, std::int16_t* out);
