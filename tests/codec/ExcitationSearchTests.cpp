/*
 * Tests the floating-point excitation search piece by piece, then through the speech encoder.
 * GrayWalk and SearchCodebook are checked against a brute-force search over every sign pattern.
 * OrthogonalizeBasis, GainScale and BuildGainTable are checked against hand-worked numbers,
 * SearchPitchLag against targets built from its own excitation history, and SearchGainTable on
 * tables that differ only in their pitch column. Last, EncodeAll runs whole frames of silence and
 * of a synthetic vowel through SpeechEncoder to check the parameters it chooses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "ExcitationSearch_FLP.h"
#include "SpeechEncoder_FLP.h"
#include "SyntheticSpeech.h"

namespace qdcodec {
namespace {

TEST(GrayWalk, VisitsEveryCodewordWithBitSixClearOneBitAtATime) {
    const GrayWalk walk = BuildGrayWalk();
    std::array<bool, 64> seen{};
    // The walk starts at codeword 0. Each step must flip exactly the bit it names and reach a code
    // not yet seen, and together the steps must cover all 64 codes.
    seen[0] = true;
    int previous = 0;
    for (const GrayStep& step : walk) {
        EXPECT_EQ(step.code ^ previous, 1 << step.bit);
        EXPECT_FALSE(seen[step.code]);
        seen[step.code] = true;
        previous = step.code;
    }
    for (bool s : seen) EXPECT_TRUE(s);
}

// The best of all 128 sign patterns by direct evaluation, with its correlation made non-negative.
int ExhaustiveSearch(const float* t, const BasisSet& q, double& bestC) {
    // Bit j of c sets the sign of basis vector j. A codeword and its complement give opposite
    // vectors of equal score, so keeping only non-negative correlations picks one of each pair.
    // The strict comparison keeps the lowest codeword on ties.
    int best = -1;
    double bestScore = -1.0;
    for (int c = 0; c < kCodewords; ++c) {
        double v[kSubframeSamples] = {};
        for (int j = 0; j < kBasisVectors; ++j) {
            for (int n = 0; n < kSubframeSamples; ++n) v[n] += ((c >> j & 1) ? 1.0 : -1.0) * q[j][n];
        }
        double corr = 0.0, energy = 0.0;
        for (int n = 0; n < kSubframeSamples; ++n) {
            corr += t[n] * v[n];
            energy += v[n] * v[n];
        }
        if (corr >= 0.0 && corr * corr / energy > bestScore) {
            bestScore = corr * corr / energy;
            best = c;
            bestC = corr;
        }
    }
    return best;
}

TEST(SearchCodebook, GrayWalkFindsTheExhaustiveBest) {
    std::mt19937 rng(5);
    std::normal_distribution<float> g(0.0f, 1.0f);
    for (int trial = 0; trial < 300; ++trial) {
        float t[kSubframeSamples];
        BasisSet q;
        for (float& v : t) v = g(rng);
        for (auto& vec : q) {
            // The 0.1 scale cannot change the winner: scaling v by k scales corr² and energy both
            // by k², which leaves every score as it was.
            for (float& v : vec) v = g(rng) * 0.1f;
        }
        double bestC = 0.0;
        const int expected = ExhaustiveSearch(t, q, bestC);
        EXPECT_EQ(SearchCodebook(t, q), expected) << "trial " << trial;
        EXPECT_GE(bestC, 0.0);
    }
}

TEST(SearchCodebook, ZeroTargetKeepsCodewordZero) {
    const float t[kSubframeSamples] = {};
    BasisSet q;
    for (auto& vec : q) vec.fill(0.01f);
    // With a zero target every correlation is zero, so no codeword can win over codeword 0.
    EXPECT_EQ(SearchCodebook(t, q), 0);
}

TEST(OrthogonalizeBasis, RemovesTheComponentAlongU) {
    std::mt19937 rng(2);
    std::normal_distribution<float> g(0.0f, 1.0f);
    float u[kSubframeSamples];
    for (float& v : u) v = g(rng);
    BasisSet q;
    for (auto& vec : q) {
        for (float& v : vec) v = g(rng);
    }
    const BasisSet original = q;
    OrthogonalizeBasis(u, q);
    for (const auto& vec : q) {
        double dot = 0.0;
        for (int n = 0; n < kSubframeSamples; ++n) dot += u[n] * vec[n];
        EXPECT_NEAR(dot, 0.0, 1e-4);
    }
    // A zero vector has no direction to remove: the vectors stay exactly as they were.
    const float zero[kSubframeSamples] = {};
    BasisSet kept = original;
    OrthogonalizeBasis(zero, kept);
    // EXPECT_EQ compares every float exactly, so any change at all to the vectors fails.
    EXPECT_EQ(kept, original);
}

TEST(GainScale, RatioOfResidualTermToVectorNorm) {
    float v[kSubframeSamples] = {};
    EXPECT_EQ(GainScale(v, 1.0f), 0.0f);
    v[0] = 1e-6f; // energy 1e-12
    // A vector this small still gives 0, just as the zero vector does.
    EXPECT_EQ(GainScale(v, 1.0f), 0.0f);
    v[0] = 3.0f;
    v[1] = 4.0f;
    // The norm of (3, 4) is 5, so 2 / 5 gives 0.4.
    EXPECT_FLOAT_EQ(GainScale(v, 2.0f), 0.4f);
}

// Every lag's candidate, the excitation repeated at that lag through h, taken as the target must
// come out as its own lag: each lag runs the candidate's shifts (for the short lags, their own).
TEST(SearchPitchLag, FindsTheLagOfATargetThatIsItsCandidate) {
    SubframeFilters filters{};
    filters[0].aw = {-0.6f, 0.2f, 0.1f};
    filters[0].rs = 1000.0f;
    PitchImpulses h;
    PitchImpulseResponses(filters, h);
    ExcitationSearch search;
    search.Init(kTrainedTables);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    CodecParams params{};
    // Eight subframes of noise fill the excitation history that the lag candidates are read from.
    for (int s = 0; s < 8; ++s) { // fills the excitation history
        float speech[kSubframeSamples];
        for (float& x : speech) x = noise(rng);
        ParamWriter writer{params};
        search.SearchSubframe(speech, filters[0], h[0], writer);
    }
    const float* e = search.ExcitationHistory() + kExcitationHistory; // e[-1] the newest
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        float b[kSubframeSamples], t[kSubframeSamples];
        // For a lag L below the subframe length, b[0..L-1] is e[-L..-1], and b[L] starts over at
        // b[0], so the excitation repeats every L samples.
        for (int n = 0; n < kSubframeSamples; ++n) b[n] = n < lag ? e[n - lag] : b[n - lag];
        for (int n = 0; n < kSubframeSamples; ++n) {
            double sum = 0.0;
            // t is b filtered by the first kImpulseLength taps of h, with the sum cut off at the
            // start of the subframe.
            for (int j = 0; j <= std::min(n, kImpulseLength - 1); ++j) sum += double(h[0][j]) * b[n - j];
            t[n] = static_cast<float>(sum);
        }
        EXPECT_EQ(search.SearchPitchLag(t, h[0]), lag);
    }
}

GainTable TableOf(float beta, float g1, float g2) {
    float gains[kGainRows][3];
    for (int r = 0; r < kGainRows; ++r) {
        // Taking r % 3, r % 5 and r % 7 makes the rows differ from one another, and beta scales
        // only column 0.
        gains[r][0] = beta * static_cast<float>(1 + r % 3);
        gains[r][1] = g1 * static_cast<float>(1 + r % 5) / 5.0f;
        gains[r][2] = g2 * static_cast<float>(1 + r % 7) / 7.0f;
    }
    return BuildGainTable(gains);
}

TEST(SearchGainTable, PitchTermsCountOnlyWithALag) {
    const GainTable table = TableOf(0.5f, 1.0f, 1.0f);
    const GainCorrelations r = {5.0f, 1.0f, 0.5f, 0.1f, 0.1f, 0.05f, 2.0f, 1.0f, 1.0f};
    const int withLag = SearchGainTable(ColumnsOf(table), true, 1.0f, 1.0f, 1.0f, r);
    const int noLag = SearchGainTable(ColumnsOf(table), false, 1.0f, 1.0f, 1.0f, r);
    // Without a lag the pitch correlation is ignored, so the row with the largest code gains wins.
    EXPECT_NE(withLag, noLag);
    const GainTable other = TableOf(7.0f, 1.0f, 1.0f);
    // Raising only the pitch column from 0.5 to 7 leaves the no-lag choice unchanged, so those
    // terms drop out when there is no lag.
    EXPECT_EQ(SearchGainTable(ColumnsOf(other), false, 1.0f, 1.0f, 1.0f, r), noLag);
}

TEST(SearchGainTable, RowZeroWhenNoRowBeatsTheStartScore) {
    const GainTable table = TableOf(0.5f, 1.0f, 1.0f);
    const GainCorrelations r = {0, 0, 0, 0, 0, 0, 1e4f, 1e4f, 1e4f};
    // The correlations are nonzero only in the last three slots, which NineTermsPerRow shows hold
    // negated squares.
    EXPECT_EQ(SearchGainTable(ColumnsOf(table), true, 1.0f, 1.0f, 1.0f, r), 0);
}

TEST(GainTable, NineTermsPerRow) {
    float gains[kGainRows][3] = {};
    gains[3][0] = 0.5f;
    gains[3][1] = 2.0f;
    gains[3][2] = 3.0f;
    const GainTable t = BuildGainTable(gains);
    // For beta 0.5, g1 2 and g2 3, the row holds 2·beta, 2·g1 and 2·g2, then -2·beta·g1,
    // -2·beta·g2 and -2·g1·g2, then -beta², -g1² and -g2².
    const GainRow expected = {1.0f, 4.0f, 6.0f, -2.0f, -3.0f, -12.0f, -0.25f, -4.0f, -9.0f};
    EXPECT_EQ(t[3], expected);
}

std::vector<CodecParams> EncodeAll(const std::vector<int16_t>& signal) {
    SpeechEncoder encoder;
    EXPECT_TRUE(encoder.Init(8000, kTrainedTables));
    std::vector<CodecParams> out;
    uint8_t frame[kFrameBytes];
    // Only whole frames are encoded; any trailing part of a frame is dropped.
    for (size_t f = 0; f + kFrameSamples <= signal.size(); f += kFrameSamples) {
        encoder.EncodeFrame(&signal[f], frame);
        out.push_back(encoder.LastParams());
    }
    return out;
}

TEST(SearchSubframe, SilenceHasNoLagAndCodewordZero) {
    const std::vector<int16_t> silence(kFrameSamples * 10, 0);
    for (const CodecParams& p : EncodeAll(silence)) {
        EXPECT_EQ(p[kParamEnergy], 0);
        for (int s = 0; s < kSubframes; ++s) {
            EXPECT_EQ(p[ParamLag(s)], 0);
            EXPECT_EQ(p[ParamCode1(s)], 0);
            EXPECT_EQ(p[ParamCode2(s)], 0);
        }
    }
}

TEST(SearchSubframe, VoicedSpeechFindsItsPitchPeriod) {
    const double formants[3] = {700, 1200, 2500};
    const auto vowel = test::Vowel(100.0, formants, 10000.0, kFrameSamples * 30); // period 80
    int voicedSubframes = 0, onPeriod = 0;
    const auto frames = EncodeAll(vowel);
    // The first five frames are not counted. Lag indices become samples by adding kLagIndexOffset,
    // and half the period, 40, also counts as on period.
    for (size_t f = 5; f < frames.size(); ++f) {
        for (int s = 0; s < kSubframes; ++s) {
            const int lag = frames[f][ParamLag(s)] + kLagIndexOffset;
            ++voicedSubframes;
            if (lag == 80 || lag == 40) ++onPeriod;
        }
    }
    // More than 80% of the counted subframes must land on 80 or 40.
    EXPECT_GT(onPeriod, voicedSubframes * 8 / 10);
}

} // namespace
} // namespace qdcodec
