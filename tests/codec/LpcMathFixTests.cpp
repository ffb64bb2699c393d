#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "DecoderTables_FIX.h"
#include "LpcAnalysis_FLP.h"
#include "LpcMath_FIX.h"

namespace qdcodec {
namespace {

const uint16_t* SqrtTable() { return kDecoderTables.sqrt_Q10; }

TEST(SqrtQ, MatchesTheSquareRootTimes4096) {
    const int64_t cases[] = {
        0, 1, 2, 3, 100, 4095, 4096, 4097, 65536, 1000000, 123456789, 2147483647, 40LL * 32767 * 32767};
    for (int64_t x : cases) {
        const double expected = std::sqrt(static_cast<double>(x)) * 4096.0;
        // The table keeps 12 bits of x: the result is within 2/4096 of the true root, and never above.
        EXPECT_LE(SqrtQ(x, SqrtTable()), expected + 1e-6) << x;
        EXPECT_GE(SqrtQ(x, SqrtTable()), expected * (1.0 - 2.0 / 4096) - 4.0) << x;
    }
    EXPECT_EQ(SqrtQ(4096, SqrtTable()), 262144);
}

LpcVectorQ12 ToQ12(const LpcVector& v) {
    LpcVectorQ12 q;
    for (int i = 0; i < kLpcOrder; ++i) q[i] = static_cast<int32_t>(std::trunc(v[i] * 4096.0));
    return q;
}

// Reflection coefficients drawn from the quantiser levels, as the decoder meets them; `limit` keeps
// them away from +-1, where the truncating recursion loses its precision.
LpcVector RandomLevels(std::mt19937& rng, float limit = 1.0f) {
    LpcVector k;
    for (int t = 1; t <= kLpcOrder; ++t) {
        const QuantTable& table = ReflectionTable(t);
        do {
            k[t - 1] = table.Level(static_cast<int>(rng() % table.levels));
        } while (std::fabs(k[t - 1]) > limit);
    }
    return k;
}

TEST(StepUpQ12, FollowsTheFloatRecursion) {
    std::mt19937 rng(1);
    for (int trial = 0; trial < 200; ++trial) {
        const LpcVector k = RandomLevels(rng);
        LpcVector a;
        StepUpLpc(k, a);
        LpcVectorQ12 aQ;
        StepUpQ12(ToQ12(k), aQ);
        for (int i = 0; i < kLpcOrder; ++i) ASSERT_NEAR(aQ[i], a[i] * 4096.0, 8.0 + std::fabs(a[i]) * 8) << trial;
    }
}

TEST(StepUpQ12, ExtremeLevelsKeepCoefficientsBeyond16Bits) {
    // Alternating extreme levels give |a| up to about 40: Q16 values near 2^21 whose products with
    // k pass 32 bits, and Q12 results far outside 16 bits.
    LpcVector k;
    for (int t = 1; t <= kLpcOrder; ++t) {
        const QuantTable& table = ReflectionTable(t);
        k[t - 1] = table.Level(t % 2 ? 0 : table.levels - 1);
    }
    LpcVector a;
    StepUpLpc(k, a);
    LpcVectorQ12 aQ;
    StepUpQ12(ToQ12(k), aQ);
    int32_t largest = 0;
    for (int i = 0; i < kLpcOrder; ++i) {
        EXPECT_NEAR(aQ[i], a[i] * 4096.0, 8.0 + std::fabs(a[i]) * 8) << i;
        largest = std::max(largest, std::abs(aQ[i]));
    }
    EXPECT_GT(largest, 40 * 4096 * 9 / 10);
}

// Double-precision step-down of the same Q12 coefficients.
LpcVector StepDownReference(const LpcVectorQ12& aQ) {
    double a[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) a[i] = aQ[i] / 4096.0;
    LpcVector k;
    for (int m = kLpcOrder; m >= 1; --m) {
        k[m - 1] = static_cast<float>(a[m - 1]);
        double lower[kLpcOrder];
        for (int j = 1; j < m; ++j) lower[j - 1] = (a[j - 1] - a[m - 1] * a[m - j - 1]) / (1.0 - a[m - 1] * a[m - 1]);
        std::copy(lower, lower + m - 1, a);
    }
    return k;
}

TEST(StepDownQ12, FollowsTheDoubleRecursion) {
    std::mt19937 rng(2);
    double totalError = 0.0;
    for (int trial = 0; trial < 200; ++trial) {
        const LpcVector k = RandomLevels(rng, 0.75f);
        LpcVector a;
        StepUpLpc(k, a);
        const LpcVectorQ12 aQ = ToQ12(a);
        const LpcVector expected = StepDownReference(aQ);
        LpcVectorQ12 kQ;
        ASSERT_EQ(StepDownQ12(aQ, kQ), 0) << trial;
        // Each order truncates and divides by 1 - k^2, so the error grows towards k1.
        for (int i = 0; i < kLpcOrder; ++i) {
            ASSERT_NEAR(kQ[i], expected[i] * 4096.0, 128.0) << trial << " k" << i + 1;
            totalError += std::fabs(kQ[i] - expected[i] * 4096.0);
        }
    }
    EXPECT_LT(totalError / (200 * kLpcOrder), 8.0);
}

TEST(StepDownQ12, UnstableAtOrAboveOneOrBelowMinusOne) {
    // -1.0 itself counts as stable; the recursion then steps past it with -4097 (no zero divisor).
    struct Case {
        int order; // 1-based position of the one non-zero coefficient
        int32_t value;
        int unstable;
    };
    const Case cases[] = {{10, 4095, 0},  {10, 4096, 1}, {10, 5000, 1}, {10, -4095, 0}, {10, -4096, 0},
                          {10, -4097, 1}, {9, 4096, 1},  {9, -4096, 0}, {1, -4096, 0},  {1, 4096, 1}};
    for (const Case& c : cases) {
        LpcVectorQ12 a{};
        a[c.order - 1] = c.value;
        LpcVectorQ12 k;
        EXPECT_EQ(StepDownQ12(a, k), c.unstable) << "a" << c.order << " = " << c.value;
        if (!c.unstable) {
            // A single coefficient is its own reflection; the orders below it are zero.
            for (int i = 0; i < kLpcOrder; ++i) EXPECT_EQ(k[i], i == c.order - 1 ? c.value : 0) << i;
        }
    }
    // Instability at a lower order, with large coefficients that must not overflow.
    LpcVectorQ12 a = {-30000, 32000, -30000, 25000, -20000, 15000, -9000, 5000, -2000, 4000};
    LpcVectorQ12 k;
    EXPECT_EQ(StepDownQ12(a, k), 1);
}

TEST(ResidualEnergyQ, MatchesTheDoubleProduct) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 300; ++trial) {
        const LpcVector k = RandomLevels(rng);
        const LpcVectorQ12 kQ = ToQ12(k);
        const int32_t e = static_cast<int32_t>(16 + rng() % 16330);
        double product = 1.0;
        for (int32_t v : kQ) product *= 1.0 - (v / 4096.0) * (v / 4096.0);
        const double expected = e * std::sqrt(product);
        ASSERT_NEAR(ResidualEnergyQ(e, kQ, SqrtTable()), expected, 2.0 + expected * 0.03) << trial;
    }
    LpcVectorQ12 zero{};
    EXPECT_EQ(ResidualEnergyQ(4096, zero, SqrtTable()), 4096);
    for (int32_t unit : {4096, -4096}) {
        LpcVectorQ12 one{};
        one[3] = unit;
        EXPECT_EQ(ResidualEnergyQ(4096, one, SqrtTable()), 0) << unit;
    }
}

} // namespace
} // namespace qdcodec
