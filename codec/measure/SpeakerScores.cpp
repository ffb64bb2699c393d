/*
 * Gathers scores into per-speaker lists that stay parallel to the speaker names by index. It
 * averages each list, then averages the speakers' means without weighting. It compares two score
 * lists through their per-file differences, using a seeded bootstrap to estimate how much the mean
 * difference varies.
 */
#include "SpeakerScores.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qdcodec {

namespace {

double MeanOf(const double* first, const double* last) {
    // An empty range gives 0 rather than a division by zero. CompareScores relies on this for the
    // first half when n is 1, where halves becomes -d[0].
    return first == last ? 0.0 : std::accumulate(first, last, 0.0) / static_cast<double>(last - first);
}

} // namespace

void SpeakerScores::Add(const std::string& speaker, double score) {
    const auto found = std::find(speakers_.begin(), speakers_.end(), speaker);
    // The index is taken before push_back. For a new speaker it equals the old size, which is the
    // new speaker's index once pushed.
    const size_t index = static_cast<size_t>(found - speakers_.begin());
    if (found == speakers_.end()) {
        speakers_.push_back(speaker);
        scores_.emplace_back();
    }
    scores_[index].push_back(score);
}

double SpeakerScores::Mean(size_t speaker) const {
    const std::vector<double>& s = scores_[speaker];
    return MeanOf(s.data(), s.data() + s.size());
}

double SpeakerScores::MeanOverSpeakers() const {
    double sum = 0.0;
    for (size_t i = 0; i < speakers_.size(); ++i) sum += Mean(i);
    return speakers_.empty() ? 0.0 : sum / static_cast<double>(speakers_.size());
}

ScoreDifference CompareScores(const std::vector<double>& a, const std::vector<double>& b, int resamples,
                              uint64_t seed) {
    ScoreDifference result;
    // Lists of unequal length are compared only over the shorter list's files.
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return result;
    std::vector<double> d(n);
    for (size_t i = 0; i < n; ++i) d[i] = a[i] - b[i];
    result.mean = MeanOf(d.data(), d.data() + n);
    result.halves = MeanOf(d.data(), d.data() + n / 2) - MeanOf(d.data() + n / 2, d.data() + n);

    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    double sum = 0.0, squares = 0.0;
    for (int r = 0; r < resamples; ++r) {
        double total = 0.0;
        for (size_t i = 0; i < n; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            total += d[static_cast<size_t>((state >> 33) % n)];
        }
        const double mean = total / static_cast<double>(n);
        sum += mean;
        squares += mean * mean;
    }
    if (resamples > 1) {
        const double m = sum / resamples;
        // This is the sample standard deviation of the resampled means, corrected by resamples /
        // (resamples - 1). The max keeps rounding from giving a negative variance. With one
        // resample or none, spread stays 0.
        result.spread = std::sqrt(std::max(0.0, (squares / resamples - m * m) * resamples / (resamples - 1)));
    }
    return result;
}

} // namespace qdcodec
