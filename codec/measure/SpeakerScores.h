// A measure's per-file scores gathered per speaker. The codec is judged by the mean over speakers,
// so that the speaker with the most prompts does not outweigh the others, and two table sets are
// compared file by file on one speaker's prompts, with the noise of that comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qdcodec {

class SpeakerScores {
public:
    // Files in corpus order; a speaker's first file adds the speaker.
    void Add(const std::string& speaker, double score);

    const std::vector<std::string>& Speakers() const { return speakers_; }
    const std::vector<double>& Scores(size_t speaker) const { return scores_[speaker]; }
    double Mean(size_t speaker) const;
    double MeanOverSpeakers() const;

private:
    std::vector<std::string> speakers_;
    std::vector<std::vector<double>> scores_;
};

// Scores a less scores b, over the same files in the same order.
struct ScoreDifference {
    double mean = 0.0;   // over the files
    double spread = 0.0; // standard deviation of that mean over bootstrap resamples of the files
    double halves = 0.0; // the mean over the first half of the files less that over the second half

    // +1 or -1 when the difference stands out of its noise, beyond twice its spread, else 0.
    int Sign() const { return mean > 2.0 * spread ? 1 : mean < -2.0 * spread ? -1 : 0; }
};

// The resamples are drawn from `seed`, so that a comparison gives the same figures every time.
ScoreDifference CompareScores(const std::vector<double>& a, const std::vector<double>& b, int resamples = 2000,
                              uint64_t seed = 1);

} // namespace qdcodec
