// qdtrain: trains the codec's basis vectors and gain triples on natural speech and writes them as
// C++ source (codec/src/TrainedTables.cpp).
//
// Closed loop: every pass encodes the training speech with the encoder's own searches. The basis
// vectors are then re-solved by least squares on the weighted error with the chosen signs and gains
// held fixed; the gain triples by generalised Lloyd iterations (nearest row by the encoder's gain
// search, centroid by the weighted-error minimum of each row's subframes). Each subframe's error is
// divided by the square root of its target energy, halfway between weighing all subframes alike
// and letting the loudest dominate. The last solve's basis vectors are tilted towards high
// frequencies (--code-emphasis) before the last gain training, so that the decoded spectrum keeps
// the input's upper band; with --zero-mean their means are removed first, since the high-passed
// target leaves them free and the decoded low band is too strong already. Deterministic for a
// given command line: fixed file order, fixed thread partition, a seeded generator of our own.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "TablesSource.h"
#include "TrainOptions.h"
#include "Training.h"

using namespace qdcodec;
using namespace qdcodec::training;

namespace {

size_t TotalSamples(const std::vector<SpeechFile>& files) {
    size_t n = 0;
    for (const auto& f : files) n += f.samples.size();
    return n;
}

void InitialTables(ExcitationTables& tables, Random& rng) {
    for (int b = 0; b < 2; ++b) {
        for (int j = 0; j < kBasisVectors; ++j) {
            for (int n = 0; n < kSubframeSamples; ++n) tables.basis[b][j][n] = static_cast<float>(rng.Gaussian());
        }
        NormaliseBasis(tables.basis[b]);
    }
    // Logarithmic grid: 8 pitch gains x 8 first-code gains x 4 second-code gains.
    int r = 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            for (int k = 0; k < 4; ++k, ++r) {
                tables.gains[r][0] = static_cast<float>(0.05 * std::pow(1.4 / 0.05, i / 7.0));
                tables.gains[r][1] = static_cast<float>(0.03 * std::pow(1.2 / 0.03, j / 7.0));
                tables.gains[r][2] = static_cast<float>(0.03 * std::pow(0.8 / 0.03, k / 3.0));
            }
        }
    }
}

// One run of qdtrain: the corpus, the tables it trains and what it reports.
class Run {
public:
    explicit Run(const Options& opt) : opt_(opt), rng_(opt.seed), tables_(std::make_unique<ExcitationTables>()) {}

    // The corpus and the starting tables; false after a message.
    bool Load() {
        std::string error;
        if (!LoadSpeechCorpus(opt_.corpus, corpus_, error)) {
            std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
            return false;
        }
        std::printf("training: %zu files, %.1f min; validation: %zu files, %.1f min\n", corpus_.training.size(),
                    static_cast<double>(TotalSamples(corpus_.training)) / 8000.0 / 60.0, corpus_.validation.size(),
                    static_cast<double>(TotalSamples(corpus_.validation)) / 8000.0 / 60.0);
        if (corpus_.training.empty()) {
            std::fprintf(stderr, "qdtrain: no training files under %s with --hold-every %d\n",
                         opt_.corpus.sounds.c_str(), opt_.corpus.holdEvery);
            return false;
        }
        InitialTables(*tables_, rng_);
        const std::string& given = opt_.evaluate.empty() ? opt_.start : opt_.evaluate;
        if (!given.empty() && !ReadTablesSource(given, *tables_, error)) {
            std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
            return false;
        }
        return true;
    }

    Validation Report(const char* stage, int iteration) {
        const Validation v = Validate(corpus_.validation, *tables_, opt_.threads);
        std::printf("iteration %d %-8s validation segSNR %.2f dB, LSD %.2f dB (%d segments), perceptual clean / "
                    "5 %% / 10 %% loss %s  [%.0f s]\n",
                    iteration, stage, v.snr.Mean(), v.lsd.Mean(), v.snr.segments, PerceptualSummary(v).c_str(),
                    Seconds());
        std::fflush(stdout);
        return v;
    }

    // The comparison with --against, after the last report; false after a message.
    bool Compare(const Validation& ours) {
        if (opt_.against.empty()) return true;
        auto theirs = std::make_unique<ExcitationTables>();
        std::string error;
        if (!ReadTablesSource(opt_.against, *theirs, error)) {
            std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
            return false;
        }
        PrintComparison(ours, Validate(corpus_.validation, *theirs, opt_.threads), opt_.against);
        return true;
    }

    // The basis vectors, then the gains, each from a pass with the tables as they are.
    void Iterate(int it) {
        {
            const auto stats = RunPass(corpus_.training, *tables_, opt_.threads, opt_.levelWeighting);
            for (int b = 0; b < 2; ++b) {
                if (!SolveBasis(*stats, b, tables_->basis[b])) std::fprintf(stderr, "codebook %d not solved\n", b + 1);
                // Only once, on the last solve: the next solve would start from the tilted vectors
                // and tilt them again.
                if (it == opt_.iterations) {
                    if (opt_.zeroMean) RemoveBasisMean(tables_->basis[b]);
                    EmphasiseBasis(tables_->basis[b], opt_.codeEmphasis);
                }
            }
            std::printf("iteration %d pass: %ld subframes, weighted SNR %.2f dB\n", it, stats->Subframes(),
                        stats->WeightedSnrDb());
        }
        Report("basis", it);
        {
            const auto stats = RunPass(corpus_.training, *tables_, opt_.threads, opt_.levelWeighting);
            const double score = TrainGains(*stats, tables_->gains, opt_.lloydIterations, opt_.threads, rng_);
            std::printf("iteration %d pass: weighted SNR %.2f dB, mean gain score %.6f\n", it, stats->WeightedSnrDb(),
                        score);
        }
        Report("gains", it);
    }

    void SortGains() { SortGainRows(tables_->gains); }

    // The tables as source, headed by the command line and the final figures; false when not written.
    bool Write(const std::string& command, const Validation& final) {
        const double seconds = Seconds();
        std::string languages;
        for (const auto& l : opt_.corpus.languages) languages += (languages.empty() ? "" : ",") + l;
        char figures[320];
        std::snprintf(figures, sizeof figures,
                      "%zu training files (%s), every %d-th file per language held aside; validation:\n"
                      "// segmental SNR %.2f dB against the high-passed input, log-spectral distance %.2f dB,\n"
                      "// perceptual quality clean / 5 %% / 10 %% frame loss:\n// ",
                      corpus_.training.size(), languages.c_str(), opt_.corpus.holdEvery, final.snr.Mean(),
                      final.lsd.Mean());
        std::ofstream out(opt_.out, std::ios::binary);
        out << TablesSource(*tables_, command, figures + PerceptualSummary(final));
        std::printf("wrote %s in %.0f s\n", opt_.out.c_str(), seconds);
        return static_cast<bool>(out);
    }

private:
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    const Options& opt_;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    SpeechCorpus corpus_;
    Random rng_;
    std::unique_ptr<ExcitationTables> tables_;
};

} // namespace

int main(int argc, char** argv) {
    // As given, before getopt reorders argv: the generated file records it.
    std::string command = "qdtrain";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    Options opt;
    if (const int status = ParseOptions(argc, argv, opt); status >= 0) return status;

    Run run(opt);
    if (!run.Load()) return 1;
    const Validation initial = run.Report("initial", 0);
    if (!opt.evaluate.empty()) return run.Compare(initial) ? 0 : 1;

    // Untrained basis vectors make poor gain statistics: the first gains come from the initial grid.
    for (int it = 1; it <= opt.iterations; ++it) run.Iterate(it);
    run.SortGains();
    const Validation final = run.Report("final", opt.iterations);
    const bool written = run.Write(command, final);
    if (!run.Compare(final)) return 1;
    return written ? 0 : 1;
}
