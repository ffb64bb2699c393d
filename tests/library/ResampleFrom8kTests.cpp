/*
 * Checks ResampleFrom8k, which turns a 160-sample frame into 220, 440 or 880 samples for 11025,
 * 22050 or 44100 and keeps earlier input in a history that lasts across calls until
 * ResetResampleHistory. Output points lie on a grid of 1760 steps per frame, 11 per input sample,
 * and lag the input by four samples. The tests trace impulses, constant levels, that lag, refused
 * calls and how far the history reaches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "qdclip/ResampleFrom8k.h"

namespace {

using Frame = std::array<std::int16_t, 160>;

struct Result {
    std::int32_t code;
    std::uint16_t count;
    std::vector<std::int16_t> out;
};

Result Resample(const Frame& in, std::uint32_t rate, std::uint16_t count = 160) {
    // 0xBEEF and the 0x5555 fill mark whatever the call leaves untouched; 900 samples leave room
    // past the 880 of the largest frame.
    Result r{0, 0xBEEF, std::vector<std::int16_t>(900, 0x5555)};
    r.code = ResampleFrom8k(count, in.data(), rate, &r.count, r.out.data());
    return r;
}

Frame Constant(std::int16_t v) {
    Frame f;
    f.fill(v);
    return f;
}

Frame Ramp(int seed) {
    Frame f;
    for (int i = 0; i < 160; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 97 + seed * 31) % 2001 - 1000);
    return f;
}

class ResampleTest : public ::testing::Test {
protected:
    // The history is shared state, so each test starts from a cleared history.
    void SetUp() override { ResetResampleHistory(); }
};

TEST_F(ResampleTest, ImpulseResponses) {
    Frame impulse = Constant(0);
    impulse[0] = 10000;
    struct Case {
        std::uint32_t rate;
        std::uint16_t count;
        std::size_t first;
        std::vector<std::int16_t> expected;
    };
    const Case cases[] = {
        {22050, 440, 9, {3200, 7648, 10000, 7648, 3200}},
        {44100, 880, 20, {7648, 9221, 10000, 9221, 7648}},
        {11025, 220, 0, {}}, // the lag point i = 44 is not on its grid of 8: only count and extent
    };
    for (const Case& c : cases) {
        ResetResampleHistory();
        // On the 22050 grid of 4 steps the impulse's centre is output 4 * 11 * 440 / 1760 = 11, so
        // out[9..13] peaks there; at 44100 the centre is 22.
        const Result r = Resample(impulse, c.rate);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.count, c.count);
        if (!c.expected.empty()) {
            EXPECT_EQ(std::vector<std::int16_t>(r.out.begin() + static_cast<long>(c.first),
                                                r.out.begin() + static_cast<long>(c.first + c.expected.size())),
                      c.expected)
                << c.rate;
        }
        // The sentinel just past count shows the call wrote no more than count samples.
        EXPECT_EQ(r.out[c.count], 0x5555) << "wrote past the frame at " << c.rate;
        // The response is symmetric about input sample 4 (the lag) and dies out after 8 input samples.
        const std::size_t centre = 4 * 11 * c.count / 1760;
        for (std::size_t d = 1; d <= centre; ++d) {
            if ((4 * 11 * c.count) % 1760 == 0) {
                EXPECT_EQ(r.out[centre - d], r.out[centre + d]) << c.rate << " " << d;
            }
        }
        // Past 8 input samples nothing remains: for 22050 the zeros start at 8 * 11 * 440 / 1760 +
        // 1 = 23.
        for (std::size_t i = 8 * 11 * c.count / 1760 + 1; i < c.count; ++i)
            EXPECT_EQ(r.out[i], 0) << c.rate << " " << i;
    }
}

TEST_F(ResampleTest, ConstantInputKeepsItsLevel) {
    struct Case {
        std::int16_t level;
        std::uint32_t rate;
        std::int16_t low, high;
    };
    const Case cases[] = {
        {1000, 11025, 999, 1000},        {-1, 11025, -2, -1}, {4096, 44100, 4094, 4097}, // every phase's tap sum
        {32767, 44100, 32751, 32767}, // phase sums of 4097 are limited, never above
        {-32768, 22050, -32768, -32752},
    };
    for (const Case& c : cases) {
        ResetResampleHistory();
        const Frame f = Constant(c.level);
        Resample(f, c.rate);
        const Result r = Resample(f, c.rate); // second frame: the history holds the level too
        for (std::size_t i = 0; i < r.count; ++i) {
            ASSERT_GE(r.out[i], c.low) << c.level << " at " << i;
            ASSERT_LE(r.out[i], c.high) << c.level << " at " << i;
        }
        if (c.level == 32767) {
            // The 32767 level must actually be reached, clipped at the top rather than lost.
            EXPECT_EQ(*std::max_element(r.out.begin(), r.out.begin() + r.count), 32767);
        }
    }
}

TEST_F(ResampleTest, OutputLagsByFourSamplesAcrossCalls) {
    const Frame first = Ramp(1), second = Ramp(2);
    for (std::uint32_t rate : {11025u, 22050u, 44100u}) {
        ResetResampleHistory();
        Resample(first, rate);
        const Result r = Resample(second, rate);
        // Grid steps per output sample: 8, 4 or 2.
        const int step = 1760 / r.count;
        for (int i = 0; i < 1760; i += step) {
            // Only grid points that fall on an input sample, multiples of 11, have an exact input
            // value to compare.
            if (i % 11) continue;
            // k is the input sample four back; a negative k reaches into the first frame, so i =
            // 22 gives k = -2 and first[158].
            const int k = i / 11 - 4;
            const std::int16_t expected =
                k < 0 ? first[static_cast<std::size_t>(160 + k)] : second[static_cast<std::size_t>(k)];
            EXPECT_EQ(r.out[static_cast<std::size_t>(i / step)], expected) << rate << " " << i;
        }
    }
}

TEST_F(ResampleTest, RefusalsLeaveEverythingAsItWas) {
    const Frame loud = Constant(20000), ramp = Ramp(3);
    // The reference runs from the state SetUp cleared, the same state the refused calls below
    // start from.
    const Result reference = [&] {
        Resample(loud, 22050);
        return Resample(ramp, 22050);
    }();

    ResetResampleHistory();
    Resample(loud, 22050);
    // A count other than 160 is refused with -1 and touches neither count nor output.
    Result refused = Resample(ramp, 22050, 159);
    EXPECT_EQ(refused.code, -1);
    EXPECT_EQ(refused.count, 0xBEEF);
    EXPECT_EQ(refused.out[0], 0x5555);
    // 16000 is not one of the rates these tests use: the code is 0, yet nothing is written.
    refused = Resample(ramp, 16000);
    EXPECT_EQ(refused.code, 0);
    EXPECT_EQ(refused.count, 0xBEEF);
    EXPECT_EQ(refused.out[0], 0x5555);
    // The history still holds the loud frame: the next frame comes out as if nothing had happened.
    const Result after = Resample(ramp, 22050);
    EXPECT_EQ(after.out, reference.out);
}

TEST_F(ResampleTest, HistoryCarriesIntoANewStreamUntilReset) {
    const Frame loud = Constant(20000), silence = Constant(0);
    Resample(loud, 44100);
    const Result carried = Resample(silence, 44100);
    EXPECT_NE(carried.out[0], 0); // the end of the loud frame still sounds
    ResetResampleHistory();
    const Result fresh = Resample(silence, 44100);
    EXPECT_TRUE(std::all_of(fresh.out.begin(), fresh.out.begin() + fresh.count, [](std::int16_t v) { return v == 0; }));
}

} // namespace
