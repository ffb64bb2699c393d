// The perceptual quality measure: transparent for an unchanged, delayed or rescaled signal, falling
// with the audible distortion, and at its lowest for speech that is lost altogether.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "PerceptualQuality.h"
#include "SpeechQuality.h"
#include "SyntheticSpeech.h"

namespace {

using qdcodec::kPerceptualTop;
using qdcodec::PerceptualQuality;

std::vector<int16_t> Speech() { return qdcodec::test::VowelSequence(); }

std::vector<int16_t> Delayed(const std::vector<int16_t>& x, int delay) {
    std::vector<int16_t> y(static_cast<size_t>(delay), 0);
    y.insert(y.end(), x.begin(), x.end());
    return y;
}

std::vector<int16_t> WithNoise(const std::vector<int16_t>& x, double rms, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, rms);
    std::vector<int16_t> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) y[n] = qdcodec::test::Clip16(x[n] + noise(rng));
    return y;
}

TEST(PerceptualQuality, UnchangedDelayedOrRescaledSpeechIsTransparent) {
    const auto speech = Speech();
    const auto same = PerceptualQuality(speech, speech);
    EXPECT_DOUBLE_EQ(same.score, kPerceptualTop);
    EXPECT_EQ(same.delay, 0);

    // A delay the search covers is found to the sample; the level is the listener's, not the codec's.
    const auto delayed = PerceptualQuality(speech, Delayed(speech, 137));
    EXPECT_EQ(delayed.delay, 137);
    EXPECT_DOUBLE_EQ(delayed.score, kPerceptualTop);
    std::vector<int16_t> quieter(speech.size());
    for (size_t n = 0; n < speech.size(); ++n) quieter[n] = static_cast<int16_t>(speech[n] / 4);
    EXPECT_GT(PerceptualQuality(speech, quieter).score, kPerceptualTop - 0.05);

    // A fixed delay passed in is used as it is.
    EXPECT_EQ(PerceptualQuality(speech, Delayed(speech, 66), {66, 66, {}}).delay, 66);
}

// Our codec's fixed high-pass filter turns the phase of the voice's fundamental, below the handset's
// band, by much of a period: the delay must still be the filter's, not a pitch period off, and the
// speech through it close to transparent.
TEST(PerceptualQuality, HighPassedSpeechIsLinedUpWithinAFewSamples) {
    const auto speech = Speech();
    const auto r = PerceptualQuality(speech, Delayed(qdcodec::HighPassReference(speech), 66));
    EXPECT_NEAR(r.delay, 66, 3);
    EXPECT_GT(r.score, kPerceptualTop - 0.1);
}

TEST(PerceptualQuality, ScoreFallsWithTheNoiseAdded) {
    const auto speech = Speech();
    double previous = kPerceptualTop;
    for (double rms : {30.0, 300.0, 1500.0, 5000.0}) {
        const auto r = PerceptualQuality(speech, WithNoise(speech, rms, 7));
        EXPECT_LT(r.score, previous) << rms;
        previous = r.score;
    }
    EXPECT_LT(previous, 2.5);
    // Loud noise is an addition, and counts as one.
    EXPECT_GT(PerceptualQuality(speech, WithNoise(speech, 5000.0, 7)).asymmetric, 0.0);
}

double Rms(const std::vector<int16_t>& x) {
    double e = 0.0;
    for (int16_t v : x) e += static_cast<double>(v) * v;
    return std::sqrt(e / static_cast<double>(x.size()));
}

// Speech replaced by silence, by faint noise (which the level alignment must not raise to a
// listening level) or by white noise at the speech's level: the bottom of the scale.
TEST(PerceptualQuality, SpeechReplacedBySilenceOrNoiseScoresAtTheBottom) {
    const auto speech = Speech();
    const std::vector<int16_t> silence(speech.size(), 0);
    const struct {
        const char* name;
        std::vector<int16_t> decoded;
    } cases[] = {
        {"silence", silence},
        {"faint noise", WithNoise(silence, 2.0, 3)},
        {"noise at speech level", WithNoise(silence, Rms(speech), 5)},
    };
    for (const auto& c : cases) {
        const auto r = PerceptualQuality(speech, c.decoded);
        EXPECT_LT(r.score, 1.6) << c.name;
        EXPECT_GE(r.score, 0.99) << c.name;
    }
    const auto silent = PerceptualQuality(speech, silence);
    EXPECT_DOUBLE_EQ(silent.asymmetric, 0.0); // nothing was added
    EXPECT_GT(silent.symmetric, 0.0);
}

TEST(PerceptualQuality, InputsShorterThanAFrameScoreTheTop) {
    const std::vector<int16_t> shortInput(100, 1000);
    EXPECT_DOUBLE_EQ(PerceptualQuality(shortInput, shortInput).score, kPerceptualTop);
    EXPECT_DOUBLE_EQ(PerceptualQuality({}, {}).score, kPerceptualTop);
}

} // namespace
