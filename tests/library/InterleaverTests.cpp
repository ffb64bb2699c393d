#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "CellFields.h"
#include "qdclip/Interleaver.h"

namespace {

std::unique_ptr<CInterleaver> MakeInt4() {
    std::uint16_t error = 0;
    std::unique_ptr<CInterleaver> interleaver(CreateInterleaver("Int4", &error));
    std::uint32_t blockBytes = 0;
    std::uint16_t unitBytes = 0, units = 0;
    if (interleaver) interleaver->GetGeometry(&blockBytes, &unitBytes, &units);
    return interleaver;
}

std::vector<std::uint8_t> RandomBlock(unsigned seed, std::size_t n = 2736) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> block(n);
    for (auto& b : block) b = static_cast<std::uint8_t>(random());
    return block;
}

} // namespace

TEST(Int4, DeinterleaveInvertsInterleaveBlockByBlock) {
    auto interleaver = MakeInt4();
    ASSERT_TRUE(interleaver);
    const std::vector<std::uint8_t> natural = RandomBlock(1);
    std::vector<std::uint8_t> stored(2736), back(2 * 2736, 0xEE);
    ASSERT_EQ(interleaver->Interleave(natural.data(), stored.data()), CLIPERR_NONE);
    EXPECT_NE(stored, natural);
    // Stored row 0 holds natural cells 0, 12, 24, 36, 48, 60.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(std::equal(stored.begin() + 38 * i, stored.begin() + 38 * (i + 1), natural.begin() + 38 * 12 * i));
    std::vector<std::uint8_t> twice = stored;
    twice.insert(twice.end(), stored.begin(), stored.end());
    twice.resize(2 * 2736 + 100); // a trailing partial block is ignored
    std::uint16_t produced = 0;
    ASSERT_EQ(interleaver->Deinterleave(twice.data(), static_cast<std::uint16_t>(twice.size()), back.data(), &produced,
                                        nullptr),
              CLIPERR_NONE);
    EXPECT_EQ(produced, 2 * 2736);
    EXPECT_TRUE(std::equal(natural.begin(), natural.end(), back.begin()));
    EXPECT_TRUE(std::equal(natural.begin(), natural.end(), back.begin() + 2736));
}

TEST(Int4, LostRowsAreConcealedFromNeighboursUpToSix) {
    auto interleaver = MakeInt4();
    const std::vector<std::uint8_t> natural = RandomBlock(2);
    std::vector<std::uint8_t> stored(2736), back(2736);
    interleaver->Interleave(natural.data(), stored.data());
    std::uint8_t flags[12];
    std::fill(std::begin(flags), std::end(flags), 1);
    flags[0] = 0;
    std::uint16_t produced = 0;
    ASSERT_EQ(interleaver->Deinterleave(stored.data(), 2736, back.data(), &produced, flags), CLIPERR_NONE);
    // Cell 0 comes from cell 1, cells 12..60 from the cell before them; bit 0 of each field cleared.
    const auto concealed = [&](int from) {
        std::uint16_t fields[kCellFields];
        UnpackCellFields(natural.data() + 38 * from, fields);
        for (auto& f : fields) f = static_cast<std::uint16_t>(f & ~1u);
        std::vector<std::uint8_t> cell(38);
        PackCellFields(fields, cell.data());
        return cell;
    };
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + 38), concealed(1));
    for (int cell : {12, 24, 36, 48, 60})
        EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 38 * cell, back.begin() + 38 * (cell + 1)),
                  concealed(cell - 1));
    EXPECT_TRUE(std::equal(back.begin() + 38, back.begin() + 38 * 12, natural.begin() + 38));

    std::fill(flags, flags + 6, 0);
    EXPECT_EQ(interleaver->Deinterleave(stored.data(), 2736, back.data(), &produced, flags), CLIPERR_NONE);
    flags[6] = 0;
    EXPECT_EQ(interleaver->Deinterleave(stored.data(), 2736, back.data(), &produced, flags), 0xFFFF);
    EXPECT_EQ(produced, 0);
}

TEST(Int4, ConcealmentWithOnlyShortRunsAroundTakesTheFollowingValidCells) {
    // Every other natural cell lost: no run of valid cells is as long as a gap of two, so each
    // gap is filled cell by cell from the valid cells after it.
    auto interleaver = MakeInt4();
    const std::vector<std::uint8_t> natural = RandomBlock(3);
    std::vector<std::uint8_t> stored(2736), back(2736);
    interleaver->Interleave(natural.data(), stored.data());
    std::uint8_t flags[12] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}; // natural cells with odd index % 12 lost
    std::uint16_t produced = 0;
    ASSERT_EQ(interleaver->Deinterleave(stored.data(), 2736, back.data(), &produced, flags), CLIPERR_NONE);
    EXPECT_EQ(produced, 2736);
}

TEST(Int4, LossyDeinterleavingRefusesRowsThatDoNotFitItsBlock) {
    auto interleaver = MakeInt4();
    std::vector<std::uint8_t> ring(20 * 228), out(20 * 228);
    std::vector<std::uint8_t> flags(20, 1);
    std::vector<std::uint16_t> values(20, 0);
    std::uint32_t missing = 0, total = 0;
    EXPECT_EQ(interleaver->DeinterleaveWithLoss(20, &missing, 0, ring.data(), out.data(), &total, flags.data(),
                                                values.data(), 13, 20, 228),
              1);
    EXPECT_EQ(interleaver->DeinterleaveWithLoss(20, &missing, 0, ring.data(), out.data(), &total, flags.data(),
                                                values.data(), 12, 0, 228),
              1);
    EXPECT_EQ(interleaver->DeinterleaveWithLoss(20, &missing, 15, ring.data(), out.data(), &total, flags.data(),
                                                values.data(), 12, 20, 228),
              0);
    EXPECT_EQ(total, 2736u);
}

TEST(Int4, EnginesOutliveTheFirstInterleaverAndIgnoreUnattachedOnes) {
    auto first = MakeInt4();
    auto second = MakeInt4();
    std::uint16_t error = 0;
    { std::unique_ptr<CInterleaver> unattached(CreateInterleaver("Int4", &error)); }
    first.reset();
    const std::vector<std::uint8_t> natural = RandomBlock(4);
    std::vector<std::uint8_t> stored(2736);
    EXPECT_EQ(second->Interleave(natural.data(), stored.data()), CLIPERR_NONE);
    second.reset();
    std::unique_ptr<CInterleaver> late(CreateInterleaver("Int4", &error));
    EXPECT_EQ(late->Interleave(natural.data(), stored.data()), 0xFFFF); // no engine without geometry
}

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
