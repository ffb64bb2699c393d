/*
 * Tests the front end that takes 16-bit input frames at 8000, 11025, 22050 or 44100 Hz and turns
 * each into 160 float samples scaled by 1/32768. ConvertRate converts one frame. ProcessFrame
 * fills the analysis buffer, which ShiftAnalysisBuffer moves on between frames and AnalysisBuffer
 * exposes. Init must succeed before either is used, and calling Init again drops everything
 * earlier input left behind. Each test builds its own FrontEnd, so tests share no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "FrontEnd_FLP.h"
#include "SyntheticSpeech.h"

namespace qdcodec {
namespace {

TEST(FrontEnd, FrameSizesPerRate) {
    // 11025 Hz takes 220 samples a frame, and 22050 and 44100 Hz take exactly two and four times
    // that. Rates outside the table give 0.
    const std::pair<int, int> cases[] = {{8000, 160}, {11025, 220}, {22050, 440}, {44100, 880},
                                         {16000, 0},  {48000, 0},   {0, 0}};
    for (auto [rate, samples] : cases) {
        EXPECT_EQ(InputSamplesPerFrame(rate), samples) << rate;
        FrontEnd fe;
        // Init succeeds exactly for the rates with a non-zero frame size.
        EXPECT_EQ(fe.Init(rate), samples != 0) << rate;
    }
}

TEST(FrontEnd, ImpulseAt8000HzComesOutScaledAsSecondSample) {
    FrontEnd fe;
    ASSERT_TRUE(fe.Init(8000));
    std::vector<int16_t> in(160, 0);
    in[0] = 1;
    float out[160];
    fe.ConvertRate(in.data(), out);
    // At 8000 Hz the impulse of 1 comes out one sample later as exactly 1/32768, and every other
    // output is exactly zero.
    for (int n = 0; n < 160; ++n) EXPECT_EQ(out[n], n == 1 ? 3.05176e-5f : 0.0f) << n;
}

TEST(FrontEnd, At44100HzOneFrameMakes160SamplesAndKeeps17OfTheStream) {
    FrontEnd fe;
    ASSERT_TRUE(fe.Init(44100));
    EXPECT_EQ(fe.StreamHistoryLength(), 17);
    // A 1 kHz tone keeps its level and frequency through the conversion.
    const auto tone = test::Tone(1000.0, 10000.0, 880 * 6, 44100);
    float out[160];
    // The first five frames fill the conversion history; only the sixth frame's 160 outputs are
    // measured.
    for (int f = 0; f < 6; ++f) fe.ConvertRate(&tone[f * 880], out);
    double energy = 0.0;
    int crossings = 0;
    for (int n = 0; n < 160; ++n) {
        energy += static_cast<double>(out[n]) * out[n];
        if (n > 0 && (out[n - 1] < 0) != (out[n] < 0)) ++crossings;
    }
    // A sine of amplitude 10000/32768, about 0.305, has an RMS of that over √2, about 0.216.
    EXPECT_NEAR(std::sqrt(energy / 160), 10000.0 / 32768 / std::sqrt(2.0), 0.02);
    // 160 samples at 8000 Hz last 20 ms. Each period of the tone changes sign twice.
    EXPECT_NEAR(crossings, 40, 1); // 20 periods in 20 ms
}

class FrontEndRates : public testing::TestWithParam<int> {};

TEST_P(FrontEndRates, ConstantInputIsRemovedByTheHighPass) {
    const int rate = GetParam();
    FrontEnd fe;
    ASSERT_TRUE(fe.Init(rate));
    const std::vector<int16_t> frame(InputSamplesPerFrame(rate), 12000);
    for (int f = 0; f < 40; ++f) {
        fe.ProcessFrame(frame.data());
        // The last frame is not shifted, so the buffer still holds it when it is read.
        if (f < 39) fe.ShiftAnalysisBuffer();
    }
    const float* b = fe.AnalysisBuffer();
    // The comparison uses magnitudes, so a negative residue counts as well; the dB test takes fabs
    // again.
    const float peak = *std::max_element(b + 65, b + 225, [](float x, float y) { return std::fabs(x) < std::fabs(y); });
    // The rounded coefficients leave a gain of about -44 dB at 0 Hz.
    EXPECT_LT(20.0 * std::log10(std::fabs(peak) / (12000.0 / 32768)), -35.0);
}

class FrontEndConversion : public testing::TestWithParam<int> {};

TEST_P(FrontEndConversion, TonesAboveTheBandAreRejected) {
    const int rate = GetParam();
    FrontEnd fe;
    ASSERT_TRUE(fe.Init(rate));
    const int n = InputSamplesPerFrame(rate);
    const auto pass = test::Tone(800.0, 10000.0, n * 8, rate);
    // 5500 Hz lies above 4000 Hz, the Nyquist frequency of the 8000 Hz output.
    const auto stop = test::Tone(5500.0, 10000.0, n * 8, rate);
    auto outputRms = [&](const std::vector<int16_t>& in) {
        // Re-initialising lets each tone start from empty history, so the two measurements are
        // independent.
        fe.Init(rate);
        float out[160];
        for (int f = 0; f < 8; ++f) fe.ConvertRate(&in[f * n], out);
        double e = 0.0;
        for (float v : out) e += static_cast<double>(v) * v;
        return std::sqrt(e / 160);
    };
    // The rejected tone must come out at least 30 dB below the passed one.
    EXPECT_LT(20.0 * std::log10(outputRms(stop) / outputRms(pass)), -30.0);
}

INSTANTIATE_TEST_SUITE_P(AllRates, FrontEndRates, testing::Values(8000, 11025, 22050, 44100));
// 8000 Hz is left out, since a 5500 Hz tone cannot be represented at that rate.
INSTANTIATE_TEST_SUITE_P(ConvertedRates, FrontEndConversion, testing::Values(11025, 22050, 44100));

TEST(FrontEnd, NewInitForgetsEarlierInput) {
    const auto noise = test::NoiseBursts(8000.0, 220 * 5, 3);
    const std::vector<int16_t> quiet(220, 100);
    FrontEnd a, b;
    a.Init(11025);
    for (int f = 0; f < 5; ++f) {
        a.ProcessFrame(&noise[f * 220]);
        a.ShiftAnalysisBuffer();
    }
    a.Init(11025);
    b.Init(11025);
    a.ProcessFrame(quiet.data());
    b.ProcessFrame(quiet.data());
    // The buffer after re-Init must match a fresh instance's bit for bit, including the history
    // part.
    EXPECT_TRUE(std::equal(a.AnalysisBuffer(), a.AnalysisBuffer() + kAnalysisBufferSize, b.AnalysisBuffer()));
}

} // namespace
} // namespace qdcodec
