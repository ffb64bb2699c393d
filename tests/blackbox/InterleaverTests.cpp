// The "Int3" and "Int4" interleavers: factory, geometry, permutation, concealment, loss paths.
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "qdclip/Interleaver3.h"
#include "qdclip/Interleaver4.h"

namespace {

using InterleaverPtr = std::unique_ptr<CInterleaver>;

constexpr std::size_t kBlock = 2736;
constexpr std::size_t kCell = 38;

InterleaverPtr Make(const char* id) {
    std::uint16_t error = 0xABCD;
    InterleaverPtr p(CreateInterleaver(id, &error));
    EXPECT_EQ(error, CLIPERR_NONE) << id;
    return p;
}

InterleaverPtr MakeInt4() {
    InterleaverPtr p = Make("Int4");
    std::uint32_t blockBytes = 0;
    std::uint16_t unitBytes = 0, units = 0;
    EXPECT_EQ(p->GetGeometry(&blockBytes, &unitBytes, &units), CLIPERR_NONE);
    EXPECT_EQ(blockBytes, 2736u);
    EXPECT_EQ(unitBytes, 228);
    EXPECT_EQ(units, 12);
    return p;
}

Bytes CellOf(const Bytes& block, std::size_t cell) {
    return Bytes(block.begin() + static_cast<long>(cell * kCell),
                 block.begin() + static_cast<long>((cell + 1) * kCell));
}

// Every cell holds its own number in each of its bytes.
Bytes NumberedCells() {
    Bytes b(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) b[i] = static_cast<std::uint8_t>(i / kCell);
    return b;
}

// Deinterleaves one stored block with the stored rows listed as missing.
ClipError DeinterleaveWithMissingRows(CInterleaver& il, const Bytes& stored, std::vector<int> missing, Bytes& out,
                                      std::uint16_t* produced = nullptr) {
    std::uint8_t flags[12];
    std::fill(std::begin(flags), std::end(flags), 1);
    for (int r : missing) flags[r] = 0;
    out.assign(kBlock, 0xCC);
    std::uint16_t count = 0xABCD;
    const ClipError e = il.Deinterleave(stored.data(), static_cast<std::uint16_t>(kBlock), out.data(), &count, flags);
    if (produced) *produced = count;
    return e;
}

struct IdCase {
    const char* id;
    bool makes;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << '"' << c.id << '"'; }

class Factory : public ::testing::TestWithParam<IdCase> {};

TEST_P(Factory, ExactIdentifiersOnly) {
    std::uint16_t error = 0xABCD;
    InterleaverPtr p(CreateInterleaver(GetParam().id, &error));
    EXPECT_EQ(p != nullptr, GetParam().makes);
    EXPECT_EQ(error, GetParam().makes ? CLIPERR_NONE : CLIPERR_NOINTERLEAVER);
}

INSTANTIATE_TEST_SUITE_P(Ids, Factory,
                         ::testing::Values(IdCase{"Int3", true}, IdCase{"Int4", true}, IdCase{"Int0", false},
                                           IdCase{"Int5", false}, IdCase{"int4", false}, IdCase{"INT4", false},
                                           IdCase{"Int4x", false}, IdCase{"Int", false}, IdCase{"", false}));

TEST(Int3, GeometryAndRefusals) {
    InterleaverPtr p = Make("Int3");
    ASSERT_NE(dynamic_cast<CInterleaver3*>(p.get()), nullptr);
    std::uint32_t blockBytes = 0;
    std::uint16_t unitBytes = 0, units = 0;
    EXPECT_EQ(p->GetGeometry(&blockBytes, &unitBytes, &units), CLIPERR_NONE);
    EXPECT_EQ(blockBytes, 2880u);
    EXPECT_EQ(unitBytes, 240);
    EXPECT_EQ(units, 12);
    const Bytes src = Pattern(2880);
    Bytes dst(2880, 0x5A);
    EXPECT_EQ(p->Interleave(src.data(), dst.data()), CLIPERR_UNSUPPORTED);
    EXPECT_TRUE(dst == Bytes(2880, 0x5A));
    std::uint16_t produced = 0;
    EXPECT_EQ(p->Deinterleave(src.data(), 2880, dst.data(), &produced, nullptr), CLIPERR_UNSUPPORTED);
    EXPECT_TRUE(dst == Bytes(2880, 0x5A));
}

TEST(Int4, PermutationOfCells) {
    InterleaverPtr p = MakeInt4();
    ASSERT_NE(dynamic_cast<CInterleaver4*>(p.get()), nullptr);
    Bytes stored(kBlock + 16, 0x77);
    ASSERT_EQ(p->Interleave(NumberedCells().data(), stored.data()), CLIPERR_NONE);
    EXPECT_TRUE(Bytes(stored.begin() + kBlock, stored.end()) == Bytes(16, 0x77)); // exactly one block written
    EXPECT_EQ(stored[1 * kCell], 12);
    const std::vector<int> row0{stored[0], stored[38], stored[76], stored[114], stored[152], stored[190]};
    EXPECT_EQ(row0, (std::vector<int>{0, 12, 24, 36, 48, 60}));
    std::vector<int> first;
    for (std::size_t k = 0; k < 14; ++k) first.push_back(stored[k * kCell]);
    EXPECT_EQ(first, (std::vector<int>{0, 12, 24, 36, 48, 60, 1, 13, 25, 37, 49, 61, 2, 14}));
    for (std::size_t k = 0; k < 72; ++k)
        ASSERT_TRUE(CellOf(stored, k) == Bytes(kCell, static_cast<std::uint8_t>(NaturalCellOfStored(k)))) << k;
}

struct RoundTripCase {
    const char* name;
    std::size_t blocks;
    std::size_t tail; // bytes of a partial block after the whole ones
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class Int4RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Deinterleaving gives back what was interleaved, block by block; a trailing partial block is ignored.
TEST_P(Int4RoundTrip, DeinterleaveInvertsInterleave) {
    const RoundTripCase& c = GetParam();
    InterleaverPtr p = MakeInt4();
    const Bytes natural = Pattern(c.blocks * kBlock, 21);
    Bytes stored(natural.size() + c.tail, 0x11);
    for (std::size_t at = 0; at < natural.size(); at += kBlock)
        ASSERT_EQ(p->Interleave(natural.data() + at, stored.data() + at), CLIPERR_NONE);
    EXPECT_FALSE(Slice(stored, 0, natural.size()) == natural);
    EXPECT_TRUE(Slice(stored, 0, natural.size()) == Interleave4(natural));
    Bytes back(stored.size(), 0xEE);
    std::uint16_t produced = 0;
    ASSERT_EQ(p->Deinterleave(stored.data(), static_cast<std::uint16_t>(stored.size()), back.data(), &produced,
                              nullptr),
              CLIPERR_NONE);
    EXPECT_EQ(produced, natural.size());
    EXPECT_TRUE(Slice(back, 0, natural.size()) == natural);
}

INSTANTIATE_TEST_SUITE_P(Blocks, Int4RoundTrip,
                         ::testing::Values(RoundTripCase{"OneBlock", 1, 0}, RoundTripCase{"TwoBlocksAndATail", 2, 100}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Int4, DeinterleavesWholeBlocksOnly) {
    InterleaverPtr p = MakeInt4();
    const Bytes n1 = Pattern(kBlock, 1), n2 = Pattern(kBlock, 2);
    Bytes src = Interleave4(n1);
    const Bytes s2 = Interleave4(n2);
    src.insert(src.end(), s2.begin(), s2.end());
    src.resize(5500, 0x11);

    Bytes dst(6000, 0x5A);
    std::uint16_t produced = 99;
    EXPECT_EQ(p->Deinterleave(src.data(), 2735, dst.data(), &produced, nullptr), CLIPERR_NONE);
    EXPECT_EQ(produced, 0);
    EXPECT_TRUE(dst == Bytes(6000, 0x5A));

    ASSERT_EQ(p->Deinterleave(src.data(), 5500, dst.data(), &produced, nullptr), CLIPERR_NONE);
    EXPECT_EQ(produced, 5472);
    EXPECT_TRUE(Bytes(dst.begin(), dst.begin() + kBlock) == n1);
    EXPECT_TRUE(Bytes(dst.begin() + kBlock, dst.begin() + 2 * kBlock) == n2);
    EXPECT_TRUE(Bytes(dst.begin() + 5472, dst.end()) == Bytes(6000 - 5472, 0x5A));
}

TEST(Int4, ConcealedCellOfAllOnes) {
    const Bytes ones(kCell, 0xFF);
    const char* expected =
        "FE FD F7 EF BF 7F FF FD FB EF DF 7F FF FE FB F7 DF BF FF FE FD F7 EF BF 7F FF FD FB EF DF 7F FF FE FB F7 DF "
        "BF FF ";
    ASSERT_EQ(Hex(ClearFieldLowBits(ones.data())), expected); // the helper itself
    InterleaverPtr p = MakeInt4();
    Bytes out;
    ASSERT_EQ(DeinterleaveWithMissingRows(*p, Bytes(kBlock, 0xFF), {0}, out), CLIPERR_NONE);
    for (std::size_t c : {0, 12, 24, 36, 48, 60}) EXPECT_EQ(Hex(CellOf(out, c)), expected) << c;
    EXPECT_TRUE(CellOf(out, 1) == ones);
}

constexpr int kKept = -1;      // the cell as stored
constexpr int kUnchecked = -2; // concealed, from cells the case leaves open

struct ConcealCase {
    const char* name;
    std::vector<int> missingRows; // stored rows
    bool conceals;                // false: too much lost, the block fails
    int (*sourceOf)(int cell);    // the natural cell whose copy, bit 0 of every field cleared, stands in
};

void PrintTo(const ConcealCase& c, std::ostream* os) { *os << c.name; }

class Int4Concealment : public ::testing::TestWithParam<ConcealCase> {};

// Stored row r holds natural cells r, r + 12, ... r + 60. Cells of a missing row are taken from their
// neighbours; up to six missing rows are concealed, seven fail and produce nothing.
TEST_P(Int4Concealment, FillsGapsFromNeighbouringCells) {
    const ConcealCase& c = GetParam();
    InterleaverPtr p = MakeInt4();
    const Bytes natural = Pattern(kBlock, 31);
    Bytes out;
    std::uint16_t produced = 0;
    const ClipError e = DeinterleaveWithMissingRows(*p, Interleave4(natural), c.missingRows, out, &produced);
    if (!c.conceals) {
        EXPECT_EQ(e, 0xFFFF);
        EXPECT_EQ(produced, 0);
        return;
    }
    ASSERT_EQ(e, CLIPERR_NONE);
    EXPECT_EQ(produced, kBlock);
    for (int cell = 0; cell < 72; ++cell) {
        const int source = c.sourceOf(cell);
        if (source == kUnchecked) continue;
        const Bytes want = source == kKept ? CellOf(natural, static_cast<std::size_t>(cell))
                                           : ClearFieldLowBits(&natural[static_cast<std::size_t>(source) * kCell]);
        ASSERT_EQ(Hex(CellOf(out, static_cast<std::size_t>(cell))), Hex(want)) << "cell " << cell;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Int4Concealment,
    ::testing::Values(
        // No cell before cell 0: it takes cell 1; cells 12 ... 60 take the cell before them.
        ConcealCase{"RowZero", {0}, true, [](int cell) { return cell % 12 != 0 ? kKept
                                                                : cell == 0    ? 1
                                                                               : cell - 1; }},
        // Each gap of six takes the six cells before it, or after it at cell 0.
        ConcealCase{"SixRows",
                    {0, 1, 2, 3, 4, 5},
                    true,
                    [](int cell) { return cell % 12 >= 6 ? kKept
                                          : cell < 12    ? cell + 6
                                                         : cell - 6; }},
        ConcealCase{"SevenRows", {0, 1, 2, 3, 4, 5, 6}, false, nullptr},
        ConcealCase{"SevenScatteredRows", {1, 3, 5, 7, 9, 11, 2}, false, nullptr},
        // Natural gaps {2} and {5,6,7} (and every 12 cells on). The three-cell gap has only two-cell runs
        // before it, so the three cells after it fill it; the one-cell gap takes the cell before (a tie).
        ConcealCase{"GapTakesTheSourceThatIsLongEnough",
                    {2, 5, 6, 7},
                    true,
                    [](int cell) {
                        if (cell >= 12) return kUnchecked;
                        if (cell == 2) return 1;
                        return cell >= 5 && cell <= 7 ? cell + 3 : kKept;
                    }},
        // Every other natural cell lost: no run of valid cells is as long as a gap of two, so each gap is
        // filled cell by cell from the valid cells after it.
        ConcealCase{"OnlyShortRunsAround",
                    {1, 3, 5, 7, 9, 11},
                    true,
                    [](int cell) { return cell % 2 == 0 ? kKept : kUnchecked; }}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Int4, TwoInterleaversShareTheEngine) {
    const Bytes natural = Pattern(kBlock, 61);
    const Bytes stored = Interleave4(natural);
    InterleaverPtr first = MakeInt4();
    InterleaverPtr second = MakeInt4();
    InterleaverPtr neverSetUp = Make("Int4");
    { InterleaverPtr unattached = Make("Int4"); } // made and gone before any attached one goes
    first.reset();
    Bytes out(kBlock);
    ASSERT_EQ(second->Interleave(natural.data(), out.data()), CLIPERR_NONE);
    EXPECT_TRUE(out == stored);
    neverSetUp.reset(); // never attached: leaves the engine alone
    std::uint16_t produced = 0;
    ASSERT_EQ(second->Deinterleave(stored.data(), kBlock, out.data(), &produced, nullptr), CLIPERR_NONE);
    EXPECT_TRUE(out == natural);
    second.reset();

    // With no interleaver attached the engine is gone: one without geometry cannot work.
    InterleaverPtr alone = Make("Int4");
    Bytes untouched(kBlock, 0x3C);
    EXPECT_EQ(alone->Interleave(natural.data(), untouched.data()), 0xFFFF);
    EXPECT_TRUE(untouched == Bytes(kBlock, 0x3C));
    // And a new attach builds it again.
    InterleaverPtr again = MakeInt4();
    ASSERT_EQ(again->Interleave(natural.data(), out.data()), CLIPERR_NONE);
    EXPECT_TRUE(out == stored);
}

TEST(Int4, DeinterleaveWithLossAcrossTheRingEnd) {
    InterleaverPtr p = MakeInt4();
    const Bytes natural = Pattern(kBlock, 71);
    const Bytes stored = Interleave4(natural);
    // A ring of 24 rows; the block's stored rows sit at ring rows 18..23 and 0..5, and again at 6..17.
    Bytes ring(24 * 228, 0);
    for (std::size_t r = 0; r < 12; ++r) {
        const auto row = stored.begin() + static_cast<long>(r * 228);
        std::copy_n(row, 228, ring.begin() + static_cast<long>(((18 + r) % 24) * 228));
        std::copy_n(row, 228, ring.begin() + static_cast<long>((6 + r) * 228));
    }
    std::vector<std::uint8_t> flags(24, 1);
    std::vector<std::uint16_t> values(24, 0);
    Bytes out(kBlock, 0);
    std::uint32_t missing = 99, total = 0;
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 42, ring.data(), out.data(), &total, flags.data(), values.data(),
                                      12, 24, 228),
              0); // start row 42 mod 24 = 18
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(total, kBlock);
    EXPECT_TRUE(out == natural);
    out.assign(kBlock, 0);
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 6, ring.data(), out.data(), &total, flags.data(), values.data(), 12,
                                      24, 228),
              0); // rows 6..17: one piece
    EXPECT_EQ(total, kBlock);
    EXPECT_TRUE(out == natural);

    flags[18] = 0; // stored row 0
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 18, ring.data(), out.data(), &total, flags.data(), values.data(),
                                      12, 24, 228),
              0);
    EXPECT_EQ(missing, 1u);
    EXPECT_EQ(Hex(CellOf(out, 0)), Hex(ClearFieldLowBits(&natural[kCell])));

    std::fill(flags.begin(), flags.end(), 0);
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 18, ring.data(), out.data(), &total, flags.data(), values.data(),
                                      12, 24, 228),
              1);
    EXPECT_EQ(missing, 12u);
}

// A lossy read whose rows do not make a whole block in the ring is refused; rows that do are read.
TEST(Int4, DeinterleaveWithLossRefusesRowsThatDoNotFitItsBlock) {
    InterleaverPtr p = MakeInt4();
    Bytes ring(20 * 228), out(20 * 228);
    std::vector<std::uint8_t> flags(20, 1);
    std::vector<std::uint16_t> values(20, 0);
    std::uint32_t missing = 0, total = 0;
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 0, ring.data(), out.data(), &total, flags.data(), values.data(), 13,
                                      20, 228),
              1);
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 0, ring.data(), out.data(), &total, flags.data(), values.data(), 12,
                                      0, 228),
              1);
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 15, ring.data(), out.data(), &total, flags.data(), values.data(),
                                      12, 20, 228),
              0);
    EXPECT_EQ(total, 2736u);
}

struct LossCase {
    const char* name;
    std::vector<int> missingRows;
    std::vector<int> sourceOfColumn; // ring row each output column comes from; empty: fails
    std::uint32_t missingMet;        // missing rows counted, also when it stops early
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class Int3Loss : public ::testing::TestWithParam<LossCase> {};

// Columns are ring rows transposed: frame m of ring row i lands at out + i x 20 + m x 240.
TEST_P(Int3Loss, TransposesAndSubstitutesMissingRows) {
    InterleaverPtr p = Make("Int3");
    const Bytes ring = Pattern(12 * 240, 81);
    std::vector<std::uint8_t> flags(12, 1);
    for (int r : GetParam().missingRows) flags[static_cast<std::size_t>(r)] = 0;
    std::vector<std::uint16_t> values(12);
    std::iota(values.begin(), values.end(), std::uint16_t{1});
    Bytes out(2880, 0);
    std::uint32_t missing = 99, total = 99;
    const int result = p->DeinterleaveWithLoss(20, &missing, 0, ring.data(), out.data(), &total, flags.data(),
                                               values.data(), 12, 12, 240);
    EXPECT_EQ(missing, GetParam().missingMet);
    if (GetParam().sourceOfColumn.empty()) {
        EXPECT_EQ(result, 1);
        return;
    }
    ASSERT_EQ(result, 0);
    std::uint32_t expectedTotal = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const auto src = static_cast<std::size_t>(GetParam().sourceOfColumn[i]);
        expectedTotal += values[src];
        for (std::size_t m = 0; m < 12; ++m)
            ASSERT_TRUE(std::equal(ring.begin() + static_cast<long>(src * 240 + m * 20),
                                   ring.begin() + static_cast<long>(src * 240 + m * 20 + 20),
                                   out.begin() + static_cast<long>(i * 20 + m * 240)))
                << "column " << i << " frame " << m;
    }
    EXPECT_EQ(total, expectedTotal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Int3Loss,
    ::testing::Values(LossCase{"AllPresent", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
                      LossCase{"Row5FromRow6", {5}, {0, 1, 2, 3, 4, 6, 6, 7, 8, 9, 10, 11}, 1},
                      // i + 1 missing too: next candidate is i - 2, never i - 1.
                      LossCase{"Rows5And6", {5, 6}, {0, 1, 2, 3, 4, 3, 7, 7, 8, 9, 10, 11}, 2},
                      LossCase{"LastRowFromTwoBefore", {11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9}, 1},
                      // Column 0 has no present candidate: stops there, one missing row met.
                      LossCase{"AllMissing", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, 1}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(Int3Loss, ZeroRows) {
    InterleaverPtr p = Make("Int3");
    std::uint32_t missing = 99, total = 99;
    EXPECT_EQ(p->DeinterleaveWithLoss(20, &missing, 0, nullptr, nullptr, &total, nullptr, nullptr, 0, 12, 240), 0);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(total, 0u);
}

} // namespace
