/*
 * Turns 8-bit source samples, mu-law or unsigned PCM, into 16-bit signed PCM: mu-law through a
 * 128-entry magnitude table built at compile time, plain PCM by an offset and a shift.
 */
#include "sources/SampleWidening.h"

#include <array>

namespace {

// The magnitudes of the 128 codes, in 16-bit units (4 x the 14-bit values): segment e, step m.
constexpr std::array<std::int16_t, 128> MakeMuLawMagnitudes() {
    std::array<std::int16_t, 128> table{};
    for (int code = 0; code < 128; ++code) {
        const int segment = code >> 4;
        const int step = code & 0x0F;
        // The bias 0x84 is added before the segment shift and taken off after: code 1 (segment 0,
        // step 1) gives 140 - 132 = 8, and code 127 (segment 7, step 15) gives 252 x 128 - 132 =
        // 32124.
        table[static_cast<std::size_t>(code)] = static_cast<std::int16_t>((((step << 3) + 0x84) << segment) - 0x84);
    }
    return table;
}

constexpr std::array<std::int16_t, 128> kMuLawMagnitude = MakeMuLawMagnitudes();
static_assert(kMuLawMagnitude[0] == 0 && kMuLawMagnitude[1] == 8 && kMuLawMagnitude[127] == 4 * 8031);

} // namespace

std::int16_t ExpandMuLaw(std::uint8_t byte) {
    const auto code = static_cast<std::uint8_t>(~byte);
    const std::int16_t magnitude = kMuLawMagnitude[code & 0x7F];
    return (code & 0x80) ? static_cast<std::int16_t>(-magnitude) : magnitude;
}

// The byte is promoted to int before the subtraction, so 0 gives -32768, 128 gives 0 and 255 gives
// 32512.
std::int16_t WidenPcm8(std::uint8_t byte) { return static_cast<std::int16_t>((byte - 128) * 256); }

void WidenMuLaw(const std::uint8_t* in, std::size_t count, std::int16_t* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ExpandMuLaw(in[i]);
}

void WidenPcm8(const std::uint8_t* in, std::size_t count, std::int16_t* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = WidenPcm8(in[i]);
}
