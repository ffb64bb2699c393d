// Scores per speaker: the mean over speakers weighs each speaker alike, and the comparison of two
// table sets gives the mean difference with its noise over resamples and halves of the files.
#include <gtest/gtest.h>

#include <vector>

#include "SpeakerScores.h"

namespace {

using qdcodec::CompareScores;
using qdcodec::SpeakerScores;

TEST(SpeakerScores, MeanOverSpeakersWeighsEachSpeakerAlike) {
    SpeakerScores scores;
    scores.Add("Allison", 3.0);
    scores.Add("Allison", 4.0);
    scores.Add("Menardi", 2.0);
    scores.Add("Allison", 5.0);
    EXPECT_EQ(scores.Speakers(), (std::vector<std::string>{"Allison", "Menardi"}));
    EXPECT_EQ(scores.Scores(0), (std::vector<double>{3.0, 4.0, 5.0}));
    EXPECT_DOUBLE_EQ(scores.Mean(0), 4.0);
    EXPECT_DOUBLE_EQ(scores.Mean(1), 2.0);
    EXPECT_DOUBLE_EQ(scores.MeanOverSpeakers(), 3.0); // not 3.5, the mean over files
    EXPECT_DOUBLE_EQ(SpeakerScores().MeanOverSpeakers(), 0.0);
}

TEST(SpeakerScores, ComparisonGivesTheMeanDifferenceAndItsNoise) {
    const std::vector<double> b = {3.0, 3.5, 2.5, 4.0};
    const struct {
        const char* name;
        std::vector<double> a;
        double mean, halves;
        bool varies; // the differences vary from file to file, so resamples do
        int sign;    // beyond twice the spread, or within the noise
    } cases[] = {
        {"the same scores", b, 0.0, 0.0, false, 0},
        {"every file better alike", {3.1, 3.6, 2.6, 4.1}, 0.1, 0.0, false, 1},
        {"every file worse alike", {2.9, 3.4, 2.4, 3.9}, -0.1, 0.0, false, -1},
        {"three files of four better", {3.2, 3.7, 2.7, 4.0}, 0.15, 0.1, true, 1},
        {"one file far better", {3.0, 3.5, 2.5, 5.0}, 0.25, -0.5, true, 0},
    };
    for (const auto& c : cases) {
        const auto d = CompareScores(c.a, b);
        EXPECT_NEAR(d.mean, c.mean, 1e-12) << c.name;
        EXPECT_NEAR(d.halves, c.halves, 1e-12) << c.name;
        EXPECT_EQ(d.Sign(), c.sign) << c.name;
        if (c.varies) {
            EXPECT_GT(d.spread, 0.01) << c.name;
        } else {
            EXPECT_NEAR(d.spread, 0.0, 1e-6) << c.name;
        }
    }
}

// Differences of +-1 over 100 files: the mean's spread over resamples is 1 / sqrt(100), and the
// same seed gives the same figure.
TEST(SpeakerScores, SpreadIsTheStandardErrorOfTheMeanDifference) {
    std::vector<double> a(100), b(100, 3.0);
    for (size_t i = 0; i < a.size(); ++i) a[i] = i % 2 ? 4.0 : 2.0;
    const auto d = CompareScores(a, b);
    EXPECT_NEAR(d.mean, 0.0, 1e-12);
    EXPECT_NEAR(d.spread, 0.1, 0.01);
    EXPECT_DOUBLE_EQ(CompareScores(a, b).spread, d.spread);
    EXPECT_NE(CompareScores(a, b, 2000, 2).spread, d.spread);
    EXPECT_DOUBLE_EQ(CompareScores({}, {}).spread, 0.0);
}

} // namespace
