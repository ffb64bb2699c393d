#include "MuLawCodec.h"

#include <algorithm>
#include <cstring>

namespace qdbench {

// Segment and four mantissa bits of the biased magnitude (14-bit input, bias 33), complemented.
uint8_t MuLawCodec::Compress(int16_t sample) {
    constexpr int kBias = 0x84; // 33 at the 14-bit scale
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0x00;
    value = std::min(std::abs(value), 32635) + kBias;
    int segment = 7;
    for (int mask = 0x4000; segment > 0 && !(value & mask); mask >>= 1) --segment;
    const int mantissa = (value >> (segment + 3)) & 0x0f;
    return static_cast<uint8_t>(~(sign | segment << 4 | mantissa));
}

int16_t MuLawCodec::Expand(uint8_t code) {
    const int c = ~code & 0xff;
    const int segment = (c >> 4) & 0x07;
    const int magnitude = ((((c & 0x0f) << 3) + 0x84) << segment) - 0x84;
    return static_cast<int16_t>(c & 0x80 ? -magnitude : magnitude);
}

void MuLawCodec::EncodeFrame(const int16_t* samples, uint8_t* frame) {
    for (int n = 0; n < 160; ++n) frame[n] = Compress(samples[n]);
}

int MuLawCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) {
    for (int i = 0; i < count; ++i) {
        for (int n = 0; n < 160; ++n) out[160 * i + n] = lost[i] ? int16_t{0} : Expand(frames[160 * i + n]);
    }
    return 160 * count;
}

} // namespace qdbench
