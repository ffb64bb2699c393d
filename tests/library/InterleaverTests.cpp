// The packing of a cell's fields that concealment works on (the interleavers themselves are tested in
// the black-box suite).
#include <gtest/gtest.h>

#include <random>

#include "CellFields.h"

namespace {

// The fixed seed gives the same bytes on every run; each byte keeps the low 8 bits of a 32-bit
// draw.
std::vector<std::uint8_t> RandomBlock(unsigned seed, std::size_t n = 2736) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> block(n);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    return block;
}

} // namespace

// First a 38-byte random cell must survive unpack then pack unchanged. Then an all-ones cell has
// bit 0 of each field cleared, and the packed bytes must equal the fixed table, which shows where
// each field's bit 0 lies in the cell.
TEST(CellFields, UnpackAndPackAreInversesAndClearingBitZeroGivesTheKnownCell) {
    const std::vector<std::uint8_t> cell = RandomBlock(5, 38);
    std::uint16_t fields[kCellFields];
    UnpackCellFields(cell.data(), fields);
    std::vector<std::uint8_t> back(38);
    PackCellFields(fields, back.data());
    EXPECT_EQ(back, cell);

    std::vector<std::uint8_t> ones(38, 0xFF);
    UnpackCellFields(ones.data(), fields);
    for (auto& f : fields) f = static_cast<std::uint16_t>(f & ~1u);
    PackCellFields(fields, back.data());
    const std::vector<std::uint8_t> expected = {0xFE, 0xFD, 0xF7, 0xEF, 0xBF, 0x7F, 0xFF, 0xFD, 0xFB, 0xEF,
                                                0xDF, 0x7F, 0xFF, 0xFE, 0xFB, 0xF7, 0xDF, 0xBF, 0xFF, 0xFE,
                                                0xFD, 0xF7, 0xEF, 0xBF, 0x7F, 0xFF, 0xFD, 0xFB, 0xEF, 0xDF,
                                                0x7F, 0xFF, 0xFE, 0xFB, 0xF7, 0xDF, 0xBF, 0xFF};
    EXPECT_EQ(back, expected);
}
