#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "FrameDecoder_FIX.h"
#include "FramePacking.h"

namespace qdcodec {
namespace {

constexpr int16_t kCanary = 0x5A5A;

std::vector<uint8_t> RandomFrames(int frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(static_cast<size_t>(frames) * kFrameBytes);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    return data;
}

class FrameWalk : public testing::Test {
protected:
    void SetUp() override { decoder.Reset(); }

    // Decodes `frames` random frames into a buffer of exactly (min(frames, 32) + 3) * 160 samples
    // followed by a guard zone; checks that nothing beyond the samples written was touched.
    int Decode(int frames, uint32_t mask) {
        const auto data = RandomFrames(frames, seed++);
        const int room = (std::min(frames, kMaxFramesPerCall) + kMaxCarriedLost) * kFrameSamples;
        std::vector<int16_t> out(static_cast<size_t>(room) + 4 * kFrameSamples, kCanary);
        const int samples = decoder.DecodeFrames(data.data(), frames, out.data(), CFrameMask(mask));
        EXPECT_LE(samples, room);
        EXPECT_TRUE(std::all_of(out.begin() + samples, out.end(), [](int16_t v) { return v == kCanary; }));
        return samples;
    }

    FrameDecoder decoder{kDecoderTables};
    unsigned seed = 1;
};

struct WalkCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> calls; // frames, mask
    std::vector<int> samples;                    // per call
    int lostAfter;
};

TEST_F(FrameWalk, MaskCases) {
    const WalkCase cases[] = {
        {"all present", {{5, 0xFFFFFFFF}}, {800}, 0},
        {"all lost carries the count", {{5, 0}}, {0}, 5},
        {"bit 31 discards carried losses", {{5, 0}, {5, 0xFFFFFFFF}}, {0, 800}, 0},
        {"carried losses capped at three", {{5, 0}, {5, 0x1F}}, {0, 1280}, 0},
        {"two lost then three present", {{5, 0x1C}}, {800}, 0},
        {"losses at the end carry over", {{5, 0x03}, {1, 0x01}}, {320, 640}, 0},
        {"losses add up across calls", {{2, 0}, {2, 0}, {1, 0x01}}, {0, 0, 640}, 0},
        {"present, lost, present", {{6, 0x39}}, {160 + 3 * 160 + 2 * 160}, 0},
        {"only 32 of 40 frames", {{40, 0xFFFFFFFF}}, {32 * 160}, 0},
        {"only 32 of 40 frames lost", {{40, 0}}, {0}, 32},
        {"31 lost then present", {{32, 0x80000000}, {1, 0x1}}, {32 * 160, 160}, 0},
        {"31 lost after three carried", {{3, 0}, {32, 0x40000000}}, {0, 34 * 160}, 1},
        {"no frames", {{0, 0xFFFFFFFF}}, {0}, 0},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        decoder.Reset();
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(Decode(c.calls[i].first, c.calls[i].second), c.samples[i]) << "call " << i;
        }
        EXPECT_EQ(decoder.LostFrames(), c.lostAfter);
    }
}

TEST_F(FrameWalk, RandomFramesAndMasksStayWithinTheBuffer) {
    std::mt19937 rng(99);
    for (int call = 0; call < 400; ++call) {
        const int frames = static_cast<int>(rng() % 36);
        const uint32_t mask = (rng() % 4 == 0) ? 0u : static_cast<uint32_t>(rng());
        const int samples = Decode(frames, mask);
        ASSERT_EQ(samples % kFrameSamples, 0);
    }
}

// A voiced frame with mild filters and its own excitation in each subframe.
CodecParams VoicedFrame() {
    CodecParams p{};
    p[kParamEnergy] = 24;
    const uint16_t nearZero[10] = {48, 7, 20, 3, 8, 2, 4, 3, 4, 1}; // the levels closest to 0
    for (int i = 0; i < 10; ++i) p[kParamK1 + i] = nearZero[i];
    for (int s = 0; s < kSubframes; ++s) {
        p[ParamLag(s)] = static_cast<uint16_t>(20 + 17 * s);
        p[ParamCode1(s)] = static_cast<uint16_t>(11 + 29 * s);
        p[ParamCode2(s)] = static_cast<uint16_t>(101 - 23 * s);
        p[ParamGain(s)] = static_cast<uint16_t>(120 + 30 * s);
    }
    return p;
}

TEST(FrameDecoder, ConcealmentRepeatsEachSubframeBeforeTheNext) {
    // The first present frame after two lost ones gives 3 x 40 samples per subframe, in subframe order:
    // all runs of a subframe come before the next subframe, each run carrying the history on.
    constexpr int kLost = 2;
    constexpr int kRuns = (kLost + 1) * kSubframeSamples; // one subframe's share of the output
    const CodecParams params = VoicedFrame();
    uint8_t frame[kFrameBytes];
    PackFrame(params, frame);
    FrameDecoder warm(kDecoderTables); // a frame like it before, so that every subframe has energy
    warm.Reset();
    int16_t plain[kFrameSamples];
    warm.DecodeOneFrame(frame, plain);
    auto conceal = [&](const CodecParams& p) {
        uint8_t f[kFrameBytes];
        PackFrame(p, f);
        FrameDecoder d = warm;
        std::vector<int16_t> out(kSubframes * kRuns);
        d.DecodeConcealedFrame(f, kLost, out.data());
        return out;
    };
    const auto concealed = conceal(params);
    FrameDecoder d = warm;
    d.DecodeOneFrame(frame, plain);
    // Only the very first run of subframe 0 starts from the same state as a plain decode.
    EXPECT_TRUE(std::equal(plain, plain + kSubframeSamples, concealed.begin()));

    // Another excitation in subframe s leaves the output before its runs alone and changes every one of them.
    for (int s = 0; s < kSubframes; ++s) {
        CodecParams other = params;
        other[ParamCode1(s)] ^= 0x55;
        other[ParamCode2(s)] ^= 0x2A;
        const auto changed = conceal(other);
        EXPECT_TRUE(std::equal(concealed.begin(), concealed.begin() + s * kRuns, changed.begin())) << s;
        for (int run = 0; run <= kLost; ++run) {
            const auto at = static_cast<std::ptrdiff_t>(s * kRuns + run * kSubframeSamples);
            EXPECT_FALSE(
                std::equal(concealed.begin() + at, concealed.begin() + at + kSubframeSamples, changed.begin() + at))
                << "subframe " << s << " run " << run;
        }
    }
}

TEST(FrameDecoder, ZeroEnergyFrameSilencesItsLastThreeAndTheNextFramesFirstTwoSubframes) {
    CodecParams loud{};
    loud[kParamEnergy] = 28;
    const uint16_t nearZero[10] = {48, 7, 20, 3, 8, 2, 4, 3, 4, 1}; // the levels closest to 0
    for (int i = 0; i < 10; ++i) loud[kParamK1 + i] = nearZero[i];
    for (int s = 0; s < kSubframes; ++s) {
        loud[ParamLag(s)] = 30;
        loud[ParamCode1(s)] = 77;
        loud[ParamCode2(s)] = 21;
        loud[ParamGain(s)] = 200;
    }
    CodecParams silent = loud;
    silent[kParamEnergy] = 0;
    uint8_t loudFrame[kFrameBytes], silentFrame[kFrameBytes];
    PackFrame(loud, loudFrame);
    PackFrame(silent, silentFrame);

    FrameDecoder d(kDecoderTables);
    d.Reset();
    int16_t out[kFrameSamples];
    d.DecodeOneFrame(loudFrame, out);
    d.DecodeOneFrame(loudFrame, out);
    d.DecodeOneFrame(silentFrame, out);
    const auto& h = d.PitchHistory(); // the last 146 excitation samples: subframes 1..3 are its last 120
    EXPECT_TRUE(std::any_of(h.begin(), h.begin() + 26, [](int16_t v) { return v != 0; })); // subframe 0
    EXPECT_TRUE(std::all_of(h.begin() + 26, h.end(), [](int16_t v) { return v == 0; }));
    d.DecodeOneFrame(loudFrame, out);
    EXPECT_TRUE(std::all_of(h.begin(), h.begin() + 66, [](int16_t v) { return v == 0; })); // subframes 0, 1
    EXPECT_TRUE(std::any_of(h.begin() + 66, h.end(), [](int16_t v) { return v != 0; }));
}

TEST(FrameDecoder, LagTwentyRepeatsTheTwentyNewestSamples) {
    const LpcVectorQ12 noFilter{};
    FrameDecoder::SubframeParams sub{1, 5, 9, 128}; // lag index 1: lag 20
    auto excitation = [&](const std::array<int16_t, 146>& history) {
        FrameDecoder d(kDecoderTables);
        d.Reset();
        d.PitchHistory() = history;
        int16_t out[kSubframeSamples];
        d.SynthesizeSubframe(noFilter, 2000, sub, out);
        return std::vector<int16_t>(d.PitchHistory().end() - kSubframeSamples, d.PitchHistory().end());
    };
    std::array<int16_t, 146> h{};
    for (int n = 0; n < 146; ++n) h[n] = static_cast<int16_t>((n * 37) % 200 - 100);
    std::array<int16_t, 146> olderChanged = h;
    for (int n = 0; n < 126; ++n) olderChanged[n] = 999;
    std::array<int16_t, 146> newestReversed = h;
    std::reverse(newestReversed.end() - 20, newestReversed.end()); // same energy, other order

    const auto base = excitation(h);
    EXPECT_EQ(excitation(olderChanged), base); // only the 20 newest samples count
    const auto other = excitation(newestReversed);
    for (int n = 0; n < 20; ++n) {
        const int d0 = base[n] - other[n], d1 = base[n + 20] - other[n + 20];
        EXPECT_NEAR(d0, d1, 1) << n; // the same 20 samples twice (up to rounding)
    }
    EXPECT_NE(base, other);
}

TEST(FrameDecoder, OutputIsFourTimesTheFilterOutputSaturated) {
    const LpcVectorQ12 noFilter{};
    FrameDecoder d(kDecoderTables);
    d.Reset();
    for (int n = 0; n < 146; ++n) d.PitchHistory()[n] = static_cast<int16_t>(n % 2 ? 20000 : -20000);
    FrameDecoder::SubframeParams sub{1, 0, 127, 255};
    int16_t out[kSubframeSamples];
    d.SynthesizeSubframe(noFilter, 60000, sub, out);
    const auto& h = d.PitchHistory();
    bool high = false, low = false;
    for (int n = 0; n < kSubframeSamples; ++n) {
        const int ex = h[146 - kSubframeSamples + n]; // with no filter the output is the excitation
        EXPECT_EQ(out[n], std::clamp(ex * 4, -32768, 32767)) << n;
        high |= ex >= 8192;
        low |= ex <= -8193;
    }
    EXPECT_TRUE(high);
    EXPECT_TRUE(low);
}

TEST(SynthesisFilterQ12, CoefficientsBeyond16BitsAndWideSumsAreExact) {
    // A(z) = (1 + 1/z)^5 has coefficients up to 10.0 (40960 in Q12). Driven by the output of that
    // FIR on a loud tone near 4 kHz, every product pair passes 2^31 on the way to a small sum;
    // integer coefficients leave nothing to truncate, so the tone must come back exactly.
    const int32_t binomial[6] = {1, 5, 10, 10, 5, 1};
    LpcVectorQ12 c{};
    for (int i = 1; i <= 5; ++i) c[i - 1] = binomial[i] * 4096;
    std::array<int32_t, kSubframeSamples + kLpcOrder> tone; // [n + 10] is y[n]
    for (int n = -kLpcOrder; n < kSubframeSamples; ++n) {
        tone[n + kLpcOrder] = static_cast<int32_t>(std::lrint(30000.0 * std::cos(M_PI * n * 41.0 / 40.0)));
    }
    int16_t ex[kSubframeSamples];
    for (int n = 0; n < kSubframeSamples; ++n) {
        int32_t sum = 0;
        for (int i = 0; i <= 5; ++i) sum += binomial[i] * tone[n + kLpcOrder - i];
        ASSERT_LE(std::abs(sum), 32767);
        ex[n] = static_cast<int16_t>(sum);
    }
    std::array<int16_t, kLpcOrder> mem;
    for (int i = 0; i < kLpcOrder; ++i) mem[i] = static_cast<int16_t>(tone[kLpcOrder - 1 - i]);
    int16_t y[kSubframeSamples];
    ASSERT_TRUE(SynthesisFilterQ12(ex, c, y, mem));
    for (int n = 0; n < kSubframeSamples; ++n) EXPECT_EQ(y[n], tone[n + kLpcOrder]) << n;
}

TEST(FrameDecoder, ExcitationBeyond16BitsSaturatesWithItsSign) {
    // An onset: the pitch history is silent but for its newest sample, so the pitch vector's
    // normalisation turns that one sample into a huge gain. Lag 20 puts it at n = 19 and 39.
    const LpcVectorQ12 noFilter{};
    FrameDecoder d(kDecoderTables);
    d.Reset();
    d.PitchHistory().back() = 1;
    FrameDecoder::SubframeParams sub{1, 0, 0, kGainRows - 1};
    int16_t out[kSubframeSamples];
    d.SynthesizeSubframe(noFilter, 16345, sub, out);
    const auto& h = d.PitchHistory();
    for (int n : {19, 39}) {
        EXPECT_EQ(h[146 - kSubframeSamples + n], 32767) << n;
        EXPECT_EQ(out[n], 32767) << n;
    }
}

TEST(SynthesisFilterQ12, OverflowSilencesTheSubframeAndClearsTheMemory) {
    int16_t ex[kSubframeSamples];
    std::fill(ex, ex + kSubframeSamples, int16_t{1000});
    LpcVectorQ12 c{};
    c[0] = -8192; // y[n] = ex[n] + 2 y[n-1]
    std::array<int16_t, kLpcOrder> mem;
    mem.fill(7);
    int16_t y[kSubframeSamples];
    EXPECT_FALSE(SynthesisFilterQ12(ex, c, y, mem));
    EXPECT_TRUE(std::all_of(y, y + kSubframeSamples, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(mem.begin(), mem.end(), [](int16_t v) { return v == 0; }));

    c[0] = -2048; // y[n] = ex[n] + y[n-1] / 2, settles at 2000
    EXPECT_TRUE(SynthesisFilterQ12(ex, c, y, mem));
    EXPECT_EQ(y[0], 1000);
    EXPECT_EQ(y[1], 1500);
    EXPECT_NEAR(y[39], 2000, 1);
    EXPECT_EQ(mem[0], y[39]);
    EXPECT_EQ(mem[9], y[30]);
}

} // namespace
} // namespace qdcodec
