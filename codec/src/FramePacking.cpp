/*
 * Packs the 27 coded parameters into a 20-byte frame and back, most significant bit first, in
 * frame field order rather than parameter list order. Both directions are driven by the two tables
 * below. Their widths sum to 159 bits, so PackFrame pads one zero bit and UnpackFrame reads 159
 * bits and leaves the last one alone. Packing queues each field's bits, which leave as nibbles and
 * then as bytes; unpacking reads bit by bit from big-endian 16-bit words.
 */
#include "FramePacking.h"

namespace qdcodec {
namespace {

// Field count, then the field widths in frame order: k1..k10, energy, then per subframe lag, gain,
// code 1, code 2.
constexpr uint8_t kFieldWidths[1 + kParamCount] = {27, 6, 5, 5, 4, 4, 3, 3, 3, 3, 2, 5, 7, 8,
                                                   7,  7, 7, 8, 7, 7, 7, 8, 7, 7, 7, 8, 7, 7};

// Parameter list position of each frame field.
constexpr uint8_t kFieldToParam[kParamCount] = {1,  2,  3,  4,  5, 6, 7, 8, 9, 10, 0, //
                                                11, 14, 12, 13,                       //
                                                15, 18, 16, 17,                       //
                                                19, 22, 20, 21,                       //
                                                23, 26, 24, 25};

} // namespace

void PackFrame(const CodecParams& params, uint8_t* frame) {
    uint32_t pending = 0; // bits waiting, oldest at the top of the low `pendingBits` bits
    int pendingBits = 0;
    int nibbleCount = 0;
    uint8_t highNibble = 0;
    int out = 0;

    // Between fields at most 3 bits stay queued, and a field is at most 8 bits wide, so pending
    // never holds more than 11 bits. The closing mask drops bits already sent, so the next left
    // shift cannot carry them past 32 bits.
    auto drainNibbles = [&] {
        while (pendingBits >= 4) {
            const uint8_t nibble = (pending >> (pendingBits - 4)) & 0xF;
            pendingBits -= 4;
            // Even-numbered nibbles wait and odd-numbered ones complete a byte, high nibble first.
            // 160 bits make 40 nibbles, so no half byte is left at the end.
            if (nibbleCount++ % 2 == 0) {
                highNibble = nibble;
            } else {
                frame[out++] = static_cast<uint8_t>(highNibble << 4 | nibble);
            }
        }
        pending &= (1u << pendingBits) - 1;
    };

    const int fieldCount = kFieldWidths[0];
    int totalBits = 0;
    for (int f = 0; f < fieldCount; ++f) {
        const int width = kFieldWidths[1 + f];
        // A value wider than its field keeps only its low bits.
        const uint32_t value = params[kFieldToParam[f]] & ((1u << width) - 1);
        pending = pending << width | value;
        pendingBits += width;
        totalBits += width;
        drainNibbles();
    }
    // 159 bits give fill 1, so the last byte ends in a zero bit.
    const int fill = (4 - totalBits % 4) % 4;
    pending <<= fill;
    pendingBits += fill;
    drainNibbles();
}

void UnpackFrame(const uint8_t* frame, CodecParams& params) {
    uint16_t words[kFrameBytes / 2];
    for (int w = 0; w < kFrameBytes / 2; ++w) {
        words[w] = static_cast<uint16_t>(frame[2 * w] << 8 | frame[2 * w + 1]);
    }
    int bit = 0;
    const int fieldCount = kFieldWidths[0];
    for (int f = 0; f < fieldCount; ++f) {
        const int width = kFieldWidths[1 + f];
        uint32_t value = 0;
        for (int b = 0; b < width; ++b, ++bit) {
            const int word = bit / 16;
            // Bit 0 is the top bit of frame[0]. For example, the 6-bit k1 field is frame[0] >> 2,
            // and k2 takes the low 2 bits of frame[0] and the top 3 bits of frame[1].
            const int shift = 15 - bit % 16;
            value = value << 1 | ((words[word] >> shift) & 1u);
        }
        params[kFieldToParam[f]] = static_cast<uint16_t>(value);
    }
}

} // namespace qdcodec
