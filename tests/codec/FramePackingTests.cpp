/*
 * Pins the 20-byte frame layout of PackFrame and UnpackFrame. It checks fixed frames for known
 * parameter lists, each field's place bit by bit, and round trips of random lists. The widths add
 * up to 159 bits, so the lowest bit of byte 19 is a fill bit that packing leaves clear and
 * unpacking ignores.
 */
#include <gtest/gtest.h>

#include <random>

#include "CodecParams.h"
#include "FramePacking.h"

namespace qdcodec {
namespace {

// Field widths in parameter-list order.
constexpr int kWidths[kParamCount] = {5, 6, 5, 5, 4, 4, 3, 3, 3, 3, 2, 7, 7, 7, 8, 7, 7, 7, 8, 7, 7, 7, 8, 7, 7, 7, 8};

// Each parameter at its largest value: every bit but the fill bit is set, which gives 0xFF
// throughout and 0xFE in byte 19.
CodecParams AllMaxima() {
    CodecParams p;
    for (int i = 0; i < kParamCount; ++i) p[i] = static_cast<uint16_t>((1 << kWidths[i]) - 1);
    return p;
}

struct PackCase {
    const char* name;
    CodecParams params;
    std::array<uint8_t, kFrameBytes> frame;
};

std::array<uint8_t, kFrameBytes> Filled(uint8_t v, uint8_t last) {
    std::array<uint8_t, kFrameBytes> f;
    f.fill(v);
    f[19] = last;
    return f;
}

CodecParams OnlyLag0(uint16_t lag) {
    CodecParams p{};
    p[ParamLag(0)] = lag;
    return p;
}

// Example: lag 1 sets only bit 49, which is the second-highest bit of byte 6, hence 0x40; lag 64
// sets only bit 43, which is bit 3 of byte 5, hence 0x10.
std::array<uint8_t, kFrameBytes> LagFrame(uint8_t byte5, uint8_t byte6) {
    std::array<uint8_t, kFrameBytes> f{};
    f[5] = byte5;
    f[6] = byte6;
    return f;
}

TEST(FramePacking, PacksKnownLayouts) {
    const PackCase cases[] = {
        {"all zeros", CodecParams{}, Filled(0x00, 0x00)},
        {"all maxima", AllMaxima(), Filled(0xFF, 0xFE)},
        // Subframe 1's lag is bits 43-49: the low five bits of byte 5 and the top two of byte 6.
        {"lag 127", OnlyLag0(127), LagFrame(0x1F, 0xC0)},
        {"lag 1", OnlyLag0(1), LagFrame(0x00, 0x40)},
        {"lag 64", OnlyLag0(64), LagFrame(0x10, 0x00)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, kFrameBytes> frame;
        // Filled with 0xAA so that any byte PackFrame leaves unwritten shows up as a mismatch;
        // back is filled with 0xFFFF for the same reason with UnpackFrame.
        frame.fill(0xAA);
        PackFrame(c.params, frame.data());
        EXPECT_EQ(frame, c.frame);
        CodecParams back;
        back.fill(0xFFFF);
        UnpackFrame(c.frame.data(), back);
        EXPECT_EQ(back, c.params);
    }
}

TEST(FramePacking, FieldsLandAtTheirBitPositions) {
    // One field at a time set to all ones: exactly its bits are set in the frame.
    struct Field {
        int param;
        int firstBit;
    };
    // Bit order is not parameter order: parameter 1 starts at bit 0, and subframe 0's lag, gain,
    // first code and second code follow each other from bit 43 (7, 8, 7 and 7 bits, up to bit 71).
    const Field fields[] = {{1, 0},
                            {10, 36},
                            {kParamEnergy, 38},
                            {ParamLag(0), 43},
                            {ParamGain(0), 50},
                            {ParamCode1(0), 58},
                            {ParamCode2(0), 65},
                            {ParamLag(3), 130},
                            {ParamCode2(3), 152}};
    for (const Field& f : fields) {
        SCOPED_TRACE(f.param);
        CodecParams p{};
        p[f.param] = static_cast<uint16_t>((1 << kWidths[f.param]) - 1);
        uint8_t frame[kFrameBytes];
        PackFrame(p, frame);
        for (int bit = 0; bit < 160; ++bit) {
            // Bit b lies in byte b/8, counted from the byte's most significant bit.
            const bool set = frame[bit / 8] >> (7 - bit % 8) & 1;
            const bool inField = bit >= f.firstBit && bit < f.firstBit + kWidths[f.param];
            EXPECT_EQ(set, inField) << "bit " << bit;
        }
    }
}

TEST(FramePacking, RandomListsRoundTripAndFillBitIsIgnored) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 500; ++trial) {
        CodecParams p;
        // Masked to each field's width so that every value fits its field.
        for (int i = 0; i < kParamCount; ++i) p[i] = static_cast<uint16_t>(rng() & ((1u << kWidths[i]) - 1));
        uint8_t frame[kFrameBytes];
        PackFrame(p, frame);
        EXPECT_EQ(frame[19] & 1, 0);
        CodecParams back;
        UnpackFrame(frame, back);
        ASSERT_EQ(back, p);
        // Setting the fill bit must leave the unpacked list unchanged.
        frame[19] |= 1;
        UnpackFrame(frame, back);
        ASSERT_EQ(back, p);
    }
}

} // namespace
} // namespace qdcodec
