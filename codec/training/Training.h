// The stages of qdtrain: closed-loop passes of the encoder over the training speech, the least-squares
// basis vectors and the gain triples solved from them, and the round trip of the validation files.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ExcitationSearch_FLP.h"
#include "ExcitationTables.h"
#include "SpeakerScores.h"
#include "SpeechCorpus.h"
#include "SpeechEncoder_FLP.h"
#include "SpeechQuality.h"

namespace qdcodec::training {

// Small deterministic generator (xorshift), the same on every platform.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Gaussian() {
        const double u1 = std::max(Uniform(), 1e-300);
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }
};

// Runs fn(fileIndex, threadIndex) over all files, file i on thread i % threads.
template <typename Fn>
void ForEachFile(size_t files, int threads, Fn fn) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([=, &fn] {
            for (size_t i = static_cast<size_t>(t); i < files; i += static_cast<size_t>(threads)) fn(i, t);
        });
    }
    for (auto& th : pool) th.join();
}

// Statistics of one closed-loop pass.
class PassStats : public SubframeObserver {
public:
    // Every subframe's error counts divided by its target's energy (floored at that of a -50 dBFS
    // subframe) to the power levelWeighting: 0 weighs errors as they are, so that loud subframes
    // dominate; 1 weighs each subframe alike, as the segmental measures do.
    PassStats(const ExcitationTables& tables, double levelWeighting);

    void OnSubframe(const SubframeTrace& tr) override;
    void Add(const PassStats& o);

    double WeightedSnrDb() const { return 10.0 * std::log10(targetEnergy_ / std::max(error_, 1e-30)); }
    long Subframes() const { return subframes_; }
    const std::vector<double>& W(int b) const { return w_[b]; }
    const std::vector<double>& V(int b) const { return v_[b]; }
    const std::vector<std::array<float, kGainTerms>>& GainTerms() const { return gainTerms_; }
    const std::vector<float>& Weights() const { return weights_; }

private:
    void Accumulate(int book, int code, double gain, double weight,
                    const double (&hth)[kSubframeSamples][kSubframeSamples], const float* h, const double* t);

    const ExcitationTables& tables_;
    double levelWeighting_;
    std::vector<float> weights_;
    std::vector<double> w_[2];
    std::vector<double> v_[2];
    std::vector<std::array<float, kGainTerms>> gainTerms_;
    double targetEnergy_ = 0.0;
    double error_ = 0.0;
    long subframes_ = 0;
};

// One closed-loop pass over the training files with the given tables.
std::unique_ptr<PassStats> RunPass(const std::vector<SpeechFile>& files, const ExcitationTables& tables, int threads,
                                   double levelWeighting);

// Solves the symmetric positive definite system a x = b in place (Cholesky); a is n x n.
bool SolveSpd(std::vector<double>& a, std::vector<double>& b, int n);

// Least-squares basis vectors of one codebook from the pass's normal equations.
bool SolveBasis(const PassStats& stats, int book, float basis[kBasisVectors][kSubframeSamples]);
// Scales a codebook to the mean codeword energy of the trained tables.
void NormaliseBasis(float basis[kBasisVectors][kSubframeSamples]);
void EmphasiseBasis(float basis[kBasisVectors][kSubframeSamples], double mu);
void RemoveBasisMean(float basis[kBasisVectors][kSubframeSamples]);

// Generalised Lloyd iterations on the pass's gain terms; returns the mean score of the last one.
double TrainGains(const PassStats& stats, float gains[kGainRows][3], int iterations, int threads, Random& rng);
// The rows in order of their gains' energy.
void SortGainRows(float gains[kGainRows][3]);

// The frame losses of the validation, drawn as the benchmark draws them (the same rate indices).
constexpr double kValidationLosses[] = {0.0, 0.05, 0.10};
constexpr int kValidationLossCount = 3;

// Round trip of the validation files through the float encoder and the integer decoder.
struct Validation {
    SegmentalSnrResult snr; // against the high-passed input
    SegmentalSnrResult lsd; // against the input
    SpeakerScores perceptual[kValidationLossCount];
};

// Round trip of the validation files through the float encoder and the integer decoder.
Validation Validate(const std::vector<SpeechFile>& files, const ExcitationTables& tables, int threads);

// "Allison 3.480 / 2.453 / 1.727, Menardi ..., mean ...": the perceptual score clean and at each loss
// rate, per speaker and, for more than one, over the speakers.
std::string PerceptualSummary(const Validation& v);

// Per speaker and loss rate, how far `ours` leads `theirs` (the same files), with that lead's noise.
// Ours beat theirs when they lead clean on every speaker beyond the noise and trail at no loss rate
// beyond it.
void PrintComparison(const Validation& ours, const Validation& theirs, const std::string& theirName);

} // namespace qdcodec::training
