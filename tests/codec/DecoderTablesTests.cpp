/*
 * Checks the fixed-point decoder tables in kDecoderTables. It pins spot values of the energy,
 * reflection and square-root tables, and checks the rounding rules that tie the codebooks, code
 * scales and gain mantissa/exponent pairs to the trained floating-point tables. Last, it checks
 * that a fresh DeriveDecoderTables run over kTrainedTables reproduces every table byte for byte.
 * The tests share no state; T() only names the constant table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "DecoderTableDerivation.h"
#include "DecoderTables_FIX.h"
#include "ExcitationSearch_FLP.h"
#include "ExcitationTables.h"

namespace qdcodec {
namespace {

const DecoderTables& T() { return kDecoderTables; }

TEST(DecoderTables, EnergyLevels) {
    const int16_t expected[32] = {0,    16,   20,   25,   32,   41,   51,   65,    81,    103,  129,
                                  163,  205,  259,  326,  410,  516,  650,  819,   1031,  1298, 1634,
                                  2057, 2590, 3261, 4105, 5168, 6507, 8192, 10313, 12983, 16345};
    // Only the even-indexed entries are pinned here, 32 of them, from index 0 to 62.
    for (int j = 0; j < 32; ++j) EXPECT_EQ(T().energy_Q12[2 * j], expected[j]) << j;
}

TEST(DecoderTables, K10Entries) {
    const int16_t expected[7] = {-617, -213, 190, 496, 802, 1142, 1483};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(T().reflection_Q12[9][i], expected[i]) << i;
    EXPECT_EQ(T().reflection_Q12[0][0], -4041); // -0.986704 truncated towards zero
}

TEST(DecoderTables, SquareRoots) {
    EXPECT_EQ(T().sqrt_Q10[0], 0);
    EXPECT_EQ(T().sqrt_Q10[1], 1024);
    EXPECT_EQ(T().sqrt_Q10[2], 1448);
    EXPECT_EQ(T().sqrt_Q10[4095], 65527);
    // Each entry must be the floor of sqrt(i)·1024: for i = 2, 1448.15 gives 1448, and for i =
    // 4095, 65527.99 gives 65527; entry 0 is checked on its own above.
    for (int i = 1; i < kSqrtTableSize; ++i) {
        const double root = std::sqrt(static_cast<double>(i)) * 1024.0;
        ASSERT_LE(T().sqrt_Q10[i], root) << i;
        ASSERT_GT(T().sqrt_Q10[i] + 1, root) << i;
    }
}

TEST(DecoderTables, CodebooksAndScalesComeFromTheBasisVectors) {
    for (int book = 0; book < 2; ++book) {
        // Every ninth codeword of both books is checked: its Q13 samples are the float vector
        // times 8192, truncated, and its scale is 4096 over the vector's norm, truncated.
        for (int c = 0; c < kCodewords; c += 9) {
            float v[kSubframeSamples];
            CodewordVector(kTrainedTables.basis[book], c, v);
            double energy = 0.0;
            for (int n = 0; n < kSubframeSamples; ++n) {
                EXPECT_EQ(T().codebook_Q13[book][c][n], static_cast<int16_t>(std::trunc(v[n] * 8192.0)));
                energy += static_cast<double>(v[n]) * v[n];
            }
            EXPECT_EQ(T().codeScale[book][c], static_cast<int32_t>(std::trunc(4096.0 / std::sqrt(energy))));
        }
    }
}

TEST(DecoderTables, GainMantissasAndExponents) {
    const GainTable gains = BuildGainTable(kTrainedTables.gains);
    for (int r = 0; r < kGainRows; ++r) {
        for (int i = 0; i < 3; ++i) {
            const int m = T().gainMantissa[r][i], s = T().gainExponent[r][i];
            // A mantissa of magnitude 512 to 1023 is normalised, so m·2^-s must lie within one
            // step of 2^-s from the float gain.
            ASSERT_GE(std::abs(m), 512) << r;
            ASSERT_LE(std::abs(m), 1023) << r;
            ASSERT_NEAR(std::ldexp(m, -s), gains[r][i], std::ldexp(1.0, -s)) << r;
        }
    }
    int16_t m, s;
    SplitGainTerm(0.75f, m, s);
    // 0.75 is 768·2^-10.
    EXPECT_EQ(m, 768);
    EXPECT_EQ(s, 10);
    SplitGainTerm(-0.0309f, m, s);
    EXPECT_EQ(s, 15);
    // -0.0309·32768 is -1012.5, truncated to -1012, which still falls between 512 and 1023 in
    // magnitude.
    EXPECT_EQ(m, static_cast<int16_t>(std::trunc(-0.0309 * 32768)));
}

TEST(DecoderTables, BuiltTablesEqualAFreshDerivation) {
    // The fresh tables are derived on the heap, then each table is compared with memcmp, so a
    // single differing byte in any entry fails.
    auto fresh = std::make_unique<DecoderTables>();
    DeriveDecoderTables(kTrainedTables, *fresh);
    const DecoderTables& b = kDecoderTables;
    EXPECT_EQ(std::memcmp(fresh->energy_Q12, b.energy_Q12, sizeof b.energy_Q12), 0);
    EXPECT_EQ(std::memcmp(fresh->reflection_Q12, b.reflection_Q12, sizeof b.reflection_Q12), 0);
    EXPECT_EQ(std::memcmp(fresh->codebook_Q13, b.codebook_Q13, sizeof b.codebook_Q13), 0);
    EXPECT_EQ(std::memcmp(fresh->codeScale, b.codeScale, sizeof b.codeScale), 0);
    EXPECT_EQ(std::memcmp(fresh->gainMantissa, b.gainMantissa, sizeof b.gainMantissa), 0);
    EXPECT_EQ(std::memcmp(fresh->gainExponent, b.gainExponent, sizeof b.gainExponent), 0);
    EXPECT_EQ(std::memcmp(fresh->sqrt_Q10, b.sqrt_Q10, sizeof b.sqrt_Q10), 0);
}

} // namespace
} // namespace qdcodec
