/*
 * Tests the sample conversion that CWavePlayer applies when the device takes a format other than
 * 16 bits at the source rate. PlanConversion decides from the byte count, source rate, device
 * format and buffer limit whether to convert and how much output to expect. ConvertSamples then
 * fills the work buffer. The tests check that output against ResampleFrom8k run frame by frame and
 * against NarrowSample, and the PlayerTest cases check the same conversion end to end through
 * Write and Flush.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "player/PlayConversion.h"

using namespace plat;
using player_test::Bytes;
using player_test::PlayerTest;
using player_test::Ramp;

namespace {

std::vector<std::int16_t> Tone(std::size_t samples) {
    // A sine wave with amplitude 9000 gives varied values that stay well inside 16 bits.
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i)
        out[i] = static_cast<std::int16_t>(9000 * std::sin(0.05 * static_cast<double>(i)));
    return out;
}

// What the resampler itself makes of whole frames, from a clean history.
std::vector<std::int16_t> Resampled(const std::vector<std::int16_t>& in, DWORD rate) {
    // Resetting before and after keeps resampler history from leaking between this reference run
    // and the conversion under test.
    ResetResampleHistory();
    std::vector<std::int16_t> out;
    // Steps through whole 160-sample frames, so in.size() must be a multiple of 160. 880 samples
    // is the largest output per frame, the one at 44100 Hz.
    std::int16_t frame[880];
    for (std::size_t i = 0; i < in.size(); i += 160) {
        std::uint16_t n = 0;
        EXPECT_EQ(ResampleFrom8k(160, in.data() + i, rate, &n, frame), 0);
        out.insert(out.end(), frame, frame + n);
    }
    ResetResampleHistory();
    return out;
}

CPlayFormat Format(WORD bits, DWORD rate) {
    CPlayFormat f;
    f.Set(bits, rate);
    return f;
}

std::vector<std::uint8_t> Convert(const std::vector<std::int16_t>& in, int sourceRate, const CPlayFormat& format,
                                  CPlayConversion* planOut = nullptr) {
    const auto bytes = static_cast<std::uint32_t>(in.size() * 2);
    // Uses CWavePlayer::kConversionBufferSize as the work limit.
    const CPlayConversion plan = PlanConversion(bytes, sourceRate, format, CWavePlayer::kConversionBufferSize);
    if (planOut) *planOut = plan;
    // When nothing is converted, the expected output is the input bytes unchanged.
    if (!plan.Converts()) return Bytes(in);
    // Allocates workBytes plus one more sample, but returns only plan.bytes of the result.
    std::vector<std::int16_t> work(plan.workBytes / 2 + 1);
    ConvertSamples(in.data(), bytes, plan, format, work.data());
    const auto* p = reinterpret_cast<const std::uint8_t*>(work.data());
    return std::vector<std::uint8_t>(p, p + plan.bytes);
}

TEST(PlayConversion, ResamplesEightKilohertzFramesToEachDeviceRate) {
    struct Case {
        DWORD rate;
        std::size_t perFrame;
    };
    for (const Case c : {Case{11025, 220}, Case{22050, 440}, Case{44100, 880}}) {
        SCOPED_TRACE(c.rate);
        const auto in = Tone(4 * 160);
        // Starts from a clean history, as the reference run does.
        ResetResampleHistory();
        const auto out = Convert(in, 8000, Format(16, c.rate));
        const auto expected = Resampled(in, c.rate);
        // Each 160-sample frame yields 220, 440 or 880 samples, two bytes each.
        ASSERT_EQ(out.size(), 4 * c.perFrame * 2);
        EXPECT_EQ(out, Bytes(expected));
    }
}

TEST(PlayConversion, NarrowsToEightBitsTruncatingTowardZero) {
    // Narrowing divides by 256, truncating toward zero, and then adds 128. So -1 and -255 give
    // 128, -256 and -257 give 127, 256 gives 129, and the extremes map to 255 and 0.
    const std::vector<std::int16_t> in = {-1, -256, 255, 256, 32767, -32768, 0, -255, -257};
    const std::vector<std::uint8_t> expected = {128, 127, 128, 129, 255, 0, 128, 128, 127};
    EXPECT_EQ(Convert(in, 8000, Format(8, 8000)), expected);
    // A source at its own rate on an 8-bit device of that rate is only narrowed.
    EXPECT_EQ(Convert(in, 22050, Format(8, 22050)), expected);
}

TEST(PlayConversion, ResamplesAndNarrowsForAnEightBitDevice) {
    const auto in = Tone(2 * 160);
    ResetResampleHistory();
    const auto out = Convert(in, 8000, Format(8, 11025));
    const auto wide = Resampled(in, 11025);
    ASSERT_EQ(out.size(), wide.size());
    // Every output byte must be the narrowed value of the matching resampled sample.
    for (std::size_t i = 0; i < wide.size(); ++i) ASSERT_EQ(out[i], NarrowSample(wide[i])) << i;
}

TEST(PlayConversion, LeavesWhatNeedsNoOrCannotHaveConversion) {
    struct Case {
        std::string name;
        int sourceRate;
        CPlayFormat format;
        std::uint32_t bytes;
        std::uint32_t limit;
    };
    // In the buffer case, 6400 bytes are 20 frames, which at 44100 Hz would become 20 × 880 × 2 =
    // 35200 bytes, above the 8000-byte limit.
    const Case cases[] = {
        {"same format", 8000, Format(16, 8000), 320, 32000},
        {"a rate only 8 kHz audio is raised from", 22050, Format(16, 8000), 320, 32000},
        {"a device rate the resampler does not make", 8000, Format(16, 16000), 320, 32000},
        {"more work than the buffer holds", 8000, Format(16, 44100), 6400, 32000 / 4},
        {"nothing", 8000, Format(8, 11025), 0, 32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPlayConversion plan = PlanConversion(c.bytes, c.sourceRate, c.format, c.limit);
        EXPECT_FALSE(plan.Converts());
        // A plan that does not convert reports the input size unchanged.
        EXPECT_EQ(plan.bytes, c.bytes);
    }
}

TEST(PlayConversion, AShortLastFrameGivesItsShareOfTheOutput) {
    // 2048 samples: 12 whole frames and 128 samples, which make 128 x 220 / 160 = 176.
    const auto in = Tone(2048);
    CPlayConversion plan;
    const auto out = Convert(in, 8000, Format(16, 11025), &plan);
    // That is 2816 samples, or 5632 bytes.
    EXPECT_EQ(plan.bytes, (12u * 220 + 176) * 2);
    std::vector<std::int16_t> padded(in);
    // The reference resamples the input padded with zeros to 13 frames, then keeps only the short
    // frame's share of the output.
    padded.resize(13 * 160, 0);
    auto whole = Resampled(padded, 11025);
    whole.resize(12 * 220 + 176);
    EXPECT_EQ(out, Bytes(whole));
}

TEST_F(PlayerTest, EightKilohertzAudioIsResampledForAnElevenKilohertzDevice) {
    FakeWave().AcceptOutputOnly({{16, 11025}});
    const auto in = Tone(160 * 19); // 19 frames: 8360 bytes at 11025 Hz, two whole blocks and a tail
    for (std::size_t i = 0; i < in.size(); i += 160) {
        const std::vector<std::int16_t> frame(in.begin() + static_cast<long>(i),
                                              in.begin() + static_cast<long>(i + 160));
        ASSERT_EQ(WriteBytes(Bytes(frame)), CWavePlayer::kOk);
    }
    player->Flush(TRUE);
    EXPECT_EQ(Session().format.nSamplesPerSec, 11025u);
    // 8360 bytes fill two blocks and leave a 168-byte tail, which Flush sends.
    EXPECT_EQ(Session().blocks, (std::vector<DWORD>{4096, 4096, 19 * 440 - 8192}));
    EXPECT_EQ(Session().played, Bytes(Resampled(in, 11025)));
}

TEST_F(PlayerTest, SixteenBitsAreNarrowedForAnEightBitDevice) {
    FakeWave().AcceptOutputOnly({{8, 8000}});
    const std::vector<std::int16_t> in = {-1, -256, 255, 256, 32767, -32768};
    ASSERT_EQ(WriteBytes(Bytes(in)), CWavePlayer::kOk);
    player->Flush(TRUE);
    EXPECT_EQ(Session().played, (std::vector<std::uint8_t>{128, 127, 128, 129, 255, 0}));
}

TEST_F(PlayerTest, AudioAtAnotherRateGoesUnconvertedToAnEightKilohertzFallback) {
    FakeWave().AcceptOutputOnly({{16, 8000}});
    // 16-bit 8000 Hz is the only format accepted, and only 8 kHz audio is resampled. So the 22050
    // Hz bytes reach the device unchanged, played at 8000 Hz.
    player->SetSourceRate(22050);
    const auto in = Bytes(Ramp(500));
    ASSERT_EQ(WriteBytes(in), CWavePlayer::kOk);
    player->Flush(TRUE);
    EXPECT_EQ(Session().format.nSamplesPerSec, 8000u);
    EXPECT_EQ(Session().played, in);
}

} // namespace
