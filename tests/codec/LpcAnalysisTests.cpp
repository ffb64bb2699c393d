/*
 * Tests the floating-point LPC analysis. This covers scalar quantisation against the reflection
 * and energy tables, and the flat analysis that writes one energy index and ten reflection indexes
 * through a ParamWriter. It also covers the conversions between reflection coefficients k and
 * direct-form coefficients a, and the interpolation of filters over four subframes. In a
 * QuantTable, entries[2j+1] is the boundary between levels j and j+1. AnalyzeLpcFlat needs the
 * analyzer's Init first, which the fixture's SetUp does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "LpcAnalysis_FLP.h"
#include "QuantTables.h"

namespace qdcodec {
namespace {

// The index starts at -1, so a call that left it untouched would show as an impossible level.
int Quantize(float v, const QuantTable& t) {
    int index = -1;
    QuantizeScalar(v, t, index);
    return index;
}

TEST(QuantizeScalar, K10LevelsAndBoundaries) {
    const QuantTable& k10 = ReflectionTable(10);
    // Table 10 has four levels. Values past either end, such as -1.0 and 1.0, land on the first or
    // last level.
    const std::pair<float, int> cases[] = {{-0.1f, 0}, {0.1f, 1}, {0.2f, 2}, {0.5f, 3}, {-1.0f, 0}, {1.0f, 3}};
    for (auto [v, index] : cases) EXPECT_EQ(Quantize(v, k10), index) << v;
}

TEST(QuantizeScalar, ValueOnABoundaryTakesTheUpperLevel) {
    for (int t = 1; t <= 10; ++t) {
        const QuantTable& table = ReflectionTable(t);
        for (int j = 0; j + 1 < table.levels; ++j) {
            const float boundary = table.entries[2 * j + 1];
            ASSERT_EQ(Quantize(boundary, table), j + 1) << "table " << t << " boundary " << j;
            // One float below the boundary must already give the lower level, so ties go up and
            // nowhere else.
            ASSERT_EQ(Quantize(std::nextafter(boundary, -2.0f), table), j) << "table " << t;
        }
    }
}

TEST(QuantizeScalar, ReturnsTheLevelValue) {
    const QuantTable& k1 = ReflectionTable(1);
    int index = 0;
    const float level = QuantizeScalar(0.0f, k1, index);
    EXPECT_EQ(index, 47); // 0.0 lies below the midpoint of -0.026922 and 0.037277
    EXPECT_EQ(level, k1.Level(47));
}

// Level 0 stands for silence. Levels 1 to 31 run from -64 dB to -4 dB in 2 dB steps (-64 + 30·2 =
// -4), all relative to √40.
TEST(EnergyTable, LevelsTwoDecibelsApartWithSilenceBelowTheFirstBoundary) {
    const QuantTable e = BuildEnergyTable();
    ASSERT_EQ(e.levels, 32);
    EXPECT_EQ(e.Level(0), 0.0f);
    const double scale = std::sqrt(40.0);
    EXPECT_FLOAT_EQ(e.entries[1], static_cast<float>(scale * std::pow(10.0, -72.0 / 20)));
    EXPECT_FLOAT_EQ(e.Level(1), static_cast<float>(scale * std::pow(10.0, -64.0 / 20)));
    EXPECT_FLOAT_EQ(e.Level(31), static_cast<float>(scale * std::pow(10.0, -4.0 / 20)));
    // R0 between the first boundary and the -64 dB level is index 1, below it index 0.
    const float between = 0.5f * (e.entries[1] + e.Level(1));
    EXPECT_EQ(Quantize(between, e), 1);
    EXPECT_EQ(Quantize(std::nextafter(e.entries[1], 0.0f), e), 0);
    EXPECT_EQ(Quantize(0.0f, e), 0);
    // Anything above the top boundary quantises to the last index.
    EXPECT_EQ(Quantize(100.0f, e), 31);
}

// The analyzer keeps its state across Analyze calls within one test. After each call, set holds
// the dequantised energy and k.
class FlatAnalysis : public testing::Test {
protected:
    void SetUp() override { analyzer.Init(); }

    // Runs the analysis on a buffer; returns the eleven indexes.
    std::array<int, 11> Analyze(const std::array<float, 225>& buffer) {
        CodecParams params{};
        ParamWriter writer{params};
        analyzer.AnalyzeLpcFlat(buffer.data(), writer, set);
        // Exactly eleven parameters must be written: the energy index, then one index per
        // reflection table.
        EXPECT_EQ(writer.count, 11);
        std::array<int, 11> out;
        for (int i = 0; i < 11; ++i) out[i] = params[i];
        return out;
    }

    LpcAnalyzer analyzer;
    LpcSet set;
};

TEST_F(FlatAnalysis, SilenceHasEnergyIndexZero) {
    const auto idx = Analyze({});
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(set.energy, 0.0f);
    for (int t = 1; t <= 10; ++t) {
        EXPECT_EQ(idx[t], Quantize(0.0f, ReflectionTable(t))) << t; // the levels nearest 0.0
        EXPECT_EQ(set.k[t - 1], ReflectionTable(t).Level(idx[t]));
    }
}

TEST_F(FlatAnalysis, SecondOrderProcessGivesItsReflectionCoefficients) {
    // x[n] = 1.6 x[n-1] - 0.8 x[n-2] + w[n]: k1 = -1.6 / 1.8, k2 = 0.8.
    std::mt19937 rng(3);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::array<float, 225> b{};
    // b[0] and b[1] stay zero, and the noise drives the recursion. The poles have radius √0.8,
    // about 0.894, so the process stays bounded.
    for (int n = 2; n < 225; ++n) b[n] = 1.6f * b[n - 1] - 0.8f * b[n - 2] + noise(rng);
    Analyze(b);
    EXPECT_NEAR(set.k[0], -0.889, 0.02);
    EXPECT_NEAR(set.k[1], 0.8, 0.06);
    // A second-order process leaves little for stages 3 to 10 to predict.
    for (int i = 2; i < 10; ++i) EXPECT_LT(std::fabs(set.k[i]), 0.25f) << i;
}

TEST_F(FlatAnalysis, UnstableStageGivesLevelsNearestZeroAndOneWarning) {
    // A low pure tone is predicted almost perfectly after two stages; the quantised lattice then fails.
    std::array<float, 225> b;
    for (int n = 0; n < 225; ++n) b[n] = 0.5f * std::sin(0.3f * static_cast<float>(n));
    // Both streams are captured to check that the warning goes only to stderr.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const auto idx = Analyze(b);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // On the first analysis after Init, the frame counter in the message reads 1.
    ASSERT_EQ(err, "WARNING FROM FLATV: k's unstable in frame 1\n");
    // From the failing stage on, every index is the level nearest 0.0.
    int first = 10;
    while (first > 1 && idx[first - 1] == Quantize(0.0f, ReflectionTable(first - 1))) --first;
    // At least the first stage must hold a real coefficient.
    EXPECT_GE(first, 2);
    for (int t = first; t <= 10; ++t) EXPECT_EQ(idx[t], Quantize(0.0f, ReflectionTable(t))) << t;
}

TEST(LpcConversions, StepUpAndStepDownAreInverse) {
    std::mt19937 rng(11);
    // Keeping |k| below 0.8 keeps every step-up stable, so step-down must succeed.
    std::uniform_real_distribution<float> u(-0.8f, 0.8f);
    for (int trial = 0; trial < 100; ++trial) {
        LpcVector k, a, back;
        for (float& v : k) v = u(rng);
        StepUpLpc(k, a);
        ASSERT_EQ(StepDownLpc(a, back), 0);
        for (int i = 0; i < kLpcOrder; ++i) ASSERT_NEAR(back[i], k[i], 2e-3f) << trial;
    }
    LpcVector unstable{};
    // A last coefficient of 1 is its own reflection coefficient and lies on the unit bound, so
    // StepDownLpc reports 1.
    unstable[9] = 1.0f;
    LpcVector k;
    EXPECT_EQ(StepDownLpc(unstable, k), 1);
}

TEST(LpcConversions, StepUpOfOneCoefficientAndBandwidthExpansion) {
    LpcVector k{}, a, aw;
    k[0] = 0.5f;
    k[1] = -0.25f;
    StepUpLpc(k, a);
    // Step-up for order 2: a1 = k1 + k2·k1 = 0.5 − 0.125, and a2 = k2.
    EXPECT_FLOAT_EQ(a[0], 0.5f + -0.25f * 0.5f);
    EXPECT_FLOAT_EQ(a[1], -0.25f);
    // ExpandBandwidth scales a_i by 0.8 to the power i, so zeros stay zero.
    ExpandBandwidth(a, aw);
    EXPECT_FLOAT_EQ(aw[0], a[0] * 0.8f);
    EXPECT_FLOAT_EQ(aw[1], a[1] * 0.8f * 0.8f);
    EXPECT_EQ(aw[2], 0.0f);
}

TEST(LpcConversions, ResidualEnergy) {
    LpcVector k{};
    k[0] = 0.6f;
    k[3] = -0.8f;
    // Residual energy is R0·√∏(1 − k²). Here 2·√(0.64·0.36) = 2·0.48 = 0.96.
    EXPECT_NEAR(ResidualEnergy(2.0f, k), 2.0 * std::sqrt(0.64 * 0.36), 1e-6);
}

TEST(InterpolateLpc, SubframeEnergiesAndFilters) {
    LpcSet p, q;
    p.energy = 0.5f;
    q.energy = 2.0f;
    p.k[0] = 0.5f;
    q.k[0] = -0.5f;
    for (LpcSet* s : {&p, &q}) {
        StepUpLpc(s->k, s->a);
        ExpandBandwidth(s->a, s->aw);
    }
    SubframeFilters f;
    InterpolateLpc(p, q, f);
    // Subframe 0 mixes p and q with weights 0.75 and 0.25, and subframe 2 with 0.25 and 0.75.
    EXPECT_FLOAT_EQ(f[0].a[0], 0.75f * 0.5f + 0.25f * -0.5f);
    EXPECT_FLOAT_EQ(f[2].aw[0], (0.25f * 0.5f + 0.75f * -0.5f) * 0.8f);
    const double shrink = std::sqrt(1.0 - 0.25 * 0.25);
    // Subframe 0 uses p's energy 0.5. Its mixed a[0] = 0.25 is a single reflection coefficient, so
    // rs = 0.5·√(1 − 0.0625).
    EXPECT_NEAR(f[0].rs, 0.5 * shrink, 1e-6);
    EXPECT_NEAR(f[1].rs, 1.0, 1e-6); // geometric mean of 0.5 and 2, k = 0
    EXPECT_EQ(f[3].a, q.a);          // no interpolation in subframe 3
    EXPECT_EQ(f[3].aw, q.aw);
    EXPECT_NEAR(f[3].rs, 2.0 * std::sqrt(0.75), 1e-6);
}

TEST(InterpolateLpc, UnstableMixesFallBackToAFrameSet) {
    // Two stable filters all of whose mixes are unstable.
    LpcSet p, q;
    p.energy = 1.0f;
    q.energy = 4.0f;
    p.k = {-0.69f, 0.66f, 0.5f, -0.47f, -0.01f, -0.1f, 0.29f, 0.55f, -0.77f, -0.9f};
    q.k = {0.64f, -0.13f, 0.5f, -0.95f, -0.1f, 0.42f, -0.52f, 0.85f, 0.76f, -0.89f};
    for (LpcSet* s : {&p, &q}) {
        StepUpLpc(s->k, s->a);
        ExpandBandwidth(s->a, s->aw);
    }
    SubframeFilters f;
    InterpolateLpc(p, q, f);
    const LpcSet* fallback[3] = {&p, &q, &q}; // subframe 1 takes the louder set
    // On fallback only the filter changes. Energies stay p's 1, the geometric mean √(1·4) = 2, and
    // q's 4, and rs uses the fallback set's k.
    const float energy[3] = {1.0f, 2.0f, 4.0f};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(f[s].a, fallback[s]->a);
        EXPECT_EQ(f[s].aw, fallback[s]->aw);
        EXPECT_FLOAT_EQ(f[s].rs, ResidualEnergy(energy[s], fallback[s]->k));
    }
}

} // namespace
} // namespace qdcodec
