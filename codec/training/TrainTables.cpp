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
#include <getopt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DecoderTableDerivation.h"
#include "ExcitationSearch_FLP.h"
#include "ExcitationTables.h"
#include "FrameDecoder_FIX.h"
#include "OptionValue.h"
#include "PerceptualQuality.h"
#include "SpeakerScores.h"
#include "SpeechCorpus.h"
#include "SpeechEncoder_FLP.h"
#include "SpeechQuality.h"
#include "TablesSource.h"

namespace fs = std::filesystem;
using namespace qdcodec;

namespace {

constexpr int N = kSubframeSamples;
constexpr int kBookSize = kBasisVectors * N; // unknowns per codebook
constexpr double kCodewordEnergy = 0.04;     // mean codeword energy after normalisation

struct Options {
    CorpusOptions corpus;
    int iterations = 6;
    int lloydIterations = 10;
    double levelWeighting = 0.5;
    double codeEmphasis = 0.0;
    bool zeroMean = false;
    int threads = 8;
    uint32_t seed = 1;
    std::string out;
    std::string start;    // tables to start from instead of the seeded random ones
    std::string evaluate; // tables to measure only
    std::string against;  // tables to compare the result with, file by file
};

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
    double Uniform() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Gaussian() {
        const double u1 = std::max(Uniform(), 1e-300);
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }
};

size_t TotalSamples(const std::vector<SpeechFile>& files) {
    size_t n = 0;
    for (const auto& f : files) n += f.samples.size();
    return n;
}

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

// Encodes a whole file frame by frame (the last frame padded with zeros).
void EncodeFile(SpeechEncoder& encoder, const std::vector<int16_t>& samples, std::vector<uint8_t>* frames) {
    std::vector<int16_t> block(kFrameSamples);
    uint8_t frame[kFrameBytes];
    for (size_t start = 0; start < samples.size(); start += kFrameSamples) {
        const size_t n = std::min<size_t>(kFrameSamples, samples.size() - start);
        std::fill(block.begin(), block.end(), int16_t{0});
        std::copy_n(samples.begin() + static_cast<long>(start), n, block.begin());
        encoder.EncodeFrame(block.data(), frame);
        if (frames) frames->insert(frames->end(), frame, frame + kFrameBytes);
    }
}

// Statistics of one closed-loop pass.
class PassStats : public SubframeObserver {
public:
    // Every subframe's error counts divided by its target's energy (floored at that of a -50 dBFS
    // subframe) to the power levelWeighting: 0 weighs errors as they are, so that loud subframes
    // dominate; 1 weighs each subframe alike, as the segmental measures do.
    PassStats(const ExcitationTables& tables, double levelWeighting)
            : tables_(tables), levelWeighting_(levelWeighting) {
        for (int b = 0; b < 2; ++b) {
            w_[b].assign(static_cast<size_t>(kCodewords) * N * N, 0.0);
            v_[b].assign(static_cast<size_t>(kCodewords) * N, 0.0);
        }
    }

    void OnSubframe(const SubframeTrace& tr) override {
        const float* g = tables_.gains[tr.gainRow];
        const double gb = tr.lag > 0 ? g[0] * tr.gb : 0.0;
        const double g1 = g[1] * tr.g1;
        const double g2 = g[2] * tr.g2;

        double targetEnergy = 0.0, error = 0.0;
        double t1[N], t2[N];
        for (int n = 0; n < N; ++n) {
            const double t = tr.target[n];
            const double pitch = gb * tr.pitchFiltered[n];
            t1[n] = t - pitch - g2 * tr.code2Filtered[n];
            t2[n] = t - pitch - g1 * tr.code1Filtered[n];
            const double e = t1[n] - g1 * tr.code1Filtered[n];
            targetEnergy += t * t;
            error += e * e;
        }
        targetEnergy_ += targetEnergy;
        error_ += error;
        ++subframes_;
        constexpr double kQuietSubframe = N * (100.0 / 32768.0) * (100.0 / 32768.0);
        const double weight = std::pow(targetEnergy + kQuietSubframe, -levelWeighting_);

        // H'H of the lower-triangular convolution by the impulse response, by prefix sums per lag.
        const float* h = tr.impulse.data();
        static thread_local double hth[N][N];
        for (int d = 0; d < N; ++d) {
            // hth[a][a+d] = sum over m = 0..39-(a+d) of h[m+d] h[m]
            double prefix[N];
            double acc = 0.0;
            for (int m = 0; m + d < N; ++m) {
                acc += static_cast<double>(h[m + d]) * h[m];
                prefix[m] = acc;
            }
            for (int a = 0; a + d < N; ++a) {
                hth[a][a + d] = hth[a + d][a] = prefix[N - 1 - (a + d)];
            }
        }
        Accumulate(0, tr.code1, g1, weight, hth, h, t1);
        Accumulate(1, tr.code2, g2, weight, hth, h, t2);

        std::array<float, kGainTerms> terms = {tr.gb * tr.corr.tb,         tr.g1 * tr.corr.t1,
                                               tr.g2 * tr.corr.t2,         tr.gb * tr.g1 * tr.corr.b1,
                                               tr.gb * tr.g2 * tr.corr.b2, tr.g1 * tr.g2 * tr.corr.x12,
                                               tr.gb * tr.gb * tr.corr.bb, tr.g1 * tr.g1 * tr.corr.x11,
                                               tr.g2 * tr.g2 * tr.corr.x22};
        if (tr.lag == 0) terms[0] = terms[3] = terms[4] = terms[6] = 0.0f;
        gainTerms_.push_back(terms);
        weights_.push_back(static_cast<float>(weight));
    }

    void Add(const PassStats& o) {
        for (int b = 0; b < 2; ++b) {
            for (size_t i = 0; i < w_[b].size(); ++i) w_[b][i] += o.w_[b][i];
            for (size_t i = 0; i < v_[b].size(); ++i) v_[b][i] += o.v_[b][i];
        }
        gainTerms_.insert(gainTerms_.end(), o.gainTerms_.begin(), o.gainTerms_.end());
        weights_.insert(weights_.end(), o.weights_.begin(), o.weights_.end());
        targetEnergy_ += o.targetEnergy_;
        error_ += o.error_;
        subframes_ += o.subframes_;
    }

    double WeightedSnrDb() const { return 10.0 * std::log10(targetEnergy_ / std::max(error_, 1e-30)); }
    long Subframes() const { return subframes_; }
    const std::vector<double>& W(int b) const { return w_[b]; }
    const std::vector<double>& V(int b) const { return v_[b]; }
    const std::vector<std::array<float, kGainTerms>>& GainTerms() const { return gainTerms_; }
    const std::vector<float>& Weights() const { return weights_; }

private:
    void Accumulate(int book, int code, double gain, double weight, const double (&hth)[N][N], const float* h,
                    const double* t) {
        if (gain == 0.0) return;
        double* w = &w_[book][static_cast<size_t>(code) * N * N];
        const double g2 = weight * gain * gain;
        for (int a = 0; a < N; ++a) {
            for (int b = 0; b < N; ++b) w[a * N + b] += g2 * hth[a][b];
        }
        double* v = &v_[book][static_cast<size_t>(code) * N];
        for (int a = 0; a < N; ++a) {
            double sum = 0.0;
            for (int n = a; n < N; ++n) sum += h[n - a] * t[n];
            v[a] += weight * gain * sum;
        }
    }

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
                                   double levelWeighting) {
    std::vector<std::unique_ptr<PassStats>> perThread;
    for (int t = 0; t < threads; ++t) perThread.push_back(std::make_unique<PassStats>(tables, levelWeighting));
    ForEachFile(files.size(), threads, [&](size_t i, int t) {
        auto encoder = std::make_unique<SpeechEncoder>();
        encoder->Init(8000, tables);
        encoder->SetObserver(perThread[t].get());
        EncodeFile(*encoder, files[i].samples, nullptr);
    });
    auto total = std::make_unique<PassStats>(tables, levelWeighting);
    for (auto& s : perThread) total->Add(*s);
    return total;
}

// Solves the symmetric positive definite system a x = b in place (Cholesky); a is n x n.
bool SolveSpd(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
        if (d <= 0.0) return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}

void NormaliseBasis(float basis[kBasisVectors][N]) {
    // The mean energy over all 128 codewords is the sum of the vectors' energies.
    double energy = 0.0;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = 0; n < N; ++n) energy += static_cast<double>(basis[j][n]) * basis[j][n];
    }
    const double scale = std::sqrt(kCodewordEnergy / energy);
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = 0; n < N; ++n) basis[j][n] = static_cast<float>(basis[j][n] * scale);
    }
}

// Tilts every basis vector towards high frequencies by 1 - mu z^-1 within its 40 samples, keeping
// the codebook's mean codeword energy. Waveform matching under the weighting filter, which
// de-emphasises the upper band, leaves the least-squares vectors short of high-frequency energy, so
// the decoded spectrum falls several dB below the input above 2 kHz; the tilt gives that energy back
// at a small cost in waveform match.
void EmphasiseBasis(float basis[kBasisVectors][N], double mu) {
    if (mu == 0.0) return;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = N - 1; n > 0; --n) basis[j][n] = static_cast<float>(basis[j][n] - mu * basis[j][n - 1]);
    }
    NormaliseBasis(basis);
}

// Removes each basis vector's mean, keeping the codebook's mean codeword energy. The encoder's
// target is high-passed, so the least squares leave the vectors' mean unconstrained; whatever the
// vectors carry there only adds to the low band, where the decoder's output is already too strong.
void RemoveBasisMean(float basis[kBasisVectors][N]) {
    for (int j = 0; j < kBasisVectors; ++j) {
        double mean = 0.0;
        for (int n = 0; n < N; ++n) mean += basis[j][n];
        mean /= N;
        for (int n = 0; n < N; ++n) basis[j][n] -= static_cast<float>(mean);
    }
    NormaliseBasis(basis);
}

// Least-squares basis vectors of one codebook from the pass's normal equations.
bool SolveBasis(const PassStats& stats, int book, float basis[kBasisVectors][N]) {
    const int n = kBookSize;
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0), rhs(n, 0.0);
    const std::vector<double>& w = stats.W(book);
    const std::vector<double>& v = stats.V(book);
    for (int c = 0; c < kCodewords; ++c) {
        const double* wc = &w[static_cast<size_t>(c) * N * N];
        const double* vc = &v[static_cast<size_t>(c) * N];
        for (int i = 0; i < kBasisVectors; ++i) {
            const double si = (c >> i & 1) ? 1.0 : -1.0;
            for (int a = 0; a < N; ++a) rhs[i * N + a] += si * vc[a];
            for (int j = 0; j < kBasisVectors; ++j) {
                const double sij = si * ((c >> j & 1) ? 1.0 : -1.0);
                for (int a = 0; a < N; ++a) {
                    double* row = &m[static_cast<size_t>(i * N + a) * n + j * N];
                    for (int b = 0; b < N; ++b) row[b] += sij * wc[a * N + b];
                }
            }
        }
    }
    double trace = 0.0;
    for (int i = 0; i < n; ++i) trace += m[static_cast<size_t>(i) * n + i];
    if (trace <= 0.0) return false;
    for (int i = 0; i < n; ++i) m[static_cast<size_t>(i) * n + i] += 1e-6 * trace / n;
    if (!SolveSpd(m, rhs, n)) return false;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int a = 0; a < N; ++a) basis[j][a] = static_cast<float>(rhs[j * N + a]);
    }
    NormaliseBasis(basis);
    return true;
}

// Score of a row as the encoder's gain search forms it.
float RowScore(const GainRow& row, const std::array<float, kGainTerms>& terms) {
    float score = 0.0f;
    for (int i = 0; i < kGainTerms; ++i) score += terms[i] * row[i];
    return score;
}

int NearestRow(const GainTable& table, const std::array<float, kGainTerms>& terms, float& bestScore) {
    int best = 0;
    bestScore = -50.0f;
    for (int r = 0; r < kGainRows; ++r) {
        const float s = RowScore(table[r], terms);
        if (s > bestScore) {
            bestScore = s;
            best = r;
        }
    }
    return best;
}

// Generalised Lloyd iterations on the pass's gain terms; returns the mean score of the last one.
double TrainGains(const PassStats& stats, float gains[kGainRows][3], int iterations, int threads, Random& rng) {
    const auto& terms = stats.GainTerms();
    const auto& weights = stats.Weights();
    double meanScore = 0.0;
    for (int it = 0; it < iterations; ++it) {
        const GainTable table = BuildGainTable(gains);
        struct Cell {
            double c[3] = {};
            double r[3][3] = {};
            long count = 0;
            double score = 0.0;
        };
        std::vector<std::vector<Cell>> cells(threads, std::vector<Cell>(kGainRows));
        std::vector<std::thread> pool;
        const size_t chunk = (terms.size() + threads - 1) / threads;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                const size_t begin = std::min(terms.size(), t * chunk);
                const size_t end = std::min(terms.size(), begin + chunk);
                for (size_t i = begin; i < end; ++i) {
                    const auto& tr = terms[i];
                    const double w = weights[i];
                    float score;
                    const int row = NearestRow(table, tr, score);
                    Cell& cell = cells[t][row];
                    cell.c[0] += w * tr[0];
                    cell.c[1] += w * tr[1];
                    cell.c[2] += w * tr[2];
                    cell.r[0][0] += w * tr[6];
                    cell.r[1][1] += w * tr[7];
                    cell.r[2][2] += w * tr[8];
                    cell.r[0][1] += w * tr[3];
                    cell.r[0][2] += w * tr[4];
                    cell.r[1][2] += w * tr[5];
                    ++cell.count;
                    cell.score += score;
                }
            });
        }
        for (auto& th : pool) th.join();

        std::vector<Cell> sum(kGainRows);
        double totalScore = 0.0;
        for (int t = 0; t < threads; ++t) {
            for (int r = 0; r < kGainRows; ++r) {
                for (int i = 0; i < 3; ++i) {
                    sum[r].c[i] += cells[t][r].c[i];
                    for (int j = 0; j < 3; ++j) sum[r].r[i][j] += cells[t][r].r[i][j];
                }
                sum[r].count += cells[t][r].count;
                sum[r].score += cells[t][r].score;
                totalScore += cells[t][r].score;
            }
        }
        meanScore = totalScore / std::max<size_t>(terms.size(), 1);

        int largest = 0;
        for (int r = 0; r < kGainRows; ++r) {
            if (sum[r].count > sum[largest].count) largest = r;
        }
        for (int r = 0; r < kGainRows; ++r) {
            Cell& cell = sum[r];
            if (cell.count == 0) {
                // An unused row restarts near the busiest one.
                for (int i = 0; i < 3; ++i) {
                    gains[r][i] = static_cast<float>(gains[largest][i] * (1.0 + 0.2 * (rng.Uniform() - 0.5)));
                }
                continue;
            }
            double a[3][3];
            for (int i = 0; i < 3; ++i) {
                for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = cell.r[i][j];
            }
            const bool withPitch = a[0][0] > 1e-12 * (a[1][1] + a[2][2]);
            const int first = withPitch ? 0 : 1;
            const int n = 3 - first;
            std::vector<double> m(static_cast<size_t>(n) * n), b(n);
            for (int i = 0; i < n; ++i) {
                b[i] = cell.c[first + i];
                for (int j = 0; j < n; ++j) m[i * n + j] = a[first + i][first + j];
                m[i * n + i] *= 1.0 + 1e-9;
            }
            if (!SolveSpd(m, b, n)) continue;
            for (int i = 0; i < n; ++i) {
                double g = b[i];
                if (std::fabs(g) < 1e-3) g = 1e-3; // keep every term representable
                gains[r][first + i] = static_cast<float>(std::min(g, 8.0));
            }
        }
    }
    return meanScore;
}

void SortGainRows(float gains[kGainRows][3]) {
    std::vector<std::array<float, 3>> rows(kGainRows);
    for (int r = 0; r < kGainRows; ++r) rows[r] = {gains[r][0], gains[r][1], gains[r][2]};
    std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
        return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] < y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
    });
    for (int r = 0; r < kGainRows; ++r) {
        for (int i = 0; i < 3; ++i) gains[r][i] = rows[r][i];
    }
}

void InitialTables(ExcitationTables& tables, Random& rng) {
    for (int b = 0; b < 2; ++b) {
        for (int j = 0; j < kBasisVectors; ++j) {
            for (int n = 0; n < N; ++n) tables.basis[b][j][n] = static_cast<float>(rng.Gaussian());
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

// The frame losses of the validation, drawn as the benchmark draws them (the same rate indices).
constexpr double kValidationLosses[] = {0.0, 0.05, 0.10};
constexpr int kValidationLossCount = 3;
constexpr int kDecodeBlock = 12; // frames per decoder call, as the encoder program passes them

// Round trip of the validation files through the float encoder and the integer decoder.
struct Validation {
    SegmentalSnrResult snr; // against the high-passed input
    SegmentalSnrResult lsd; // against the input
    SpeakerScores perceptual[kValidationLossCount];
};

// Decodes in blocks with the frames that `lost` marks missing, concealed by the decoder.
std::vector<int16_t> DecodeWithLosses(FrameDecoder& decoder, const std::vector<uint8_t>& frames,
                                      const std::vector<bool>& lost) {
    const int count = static_cast<int>(frames.size() / kFrameBytes);
    std::vector<int16_t> out(static_cast<size_t>(count + kMaxCarriedLost) * kFrameSamples);
    size_t written = 0;
    for (int first = 0; first < count; first += kDecodeBlock) {
        const int n = std::min(kDecodeBlock, count - first);
        uint32_t mask = 0;
        for (int i = 0; i < n; ++i) {
            if (!lost[static_cast<size_t>(first + i)]) mask |= 1u << i;
        }
        written += static_cast<size_t>(decoder.DecodeFrames(&frames[static_cast<size_t>(first) * kFrameBytes], n,
                                                            &out[written], CFrameMask(mask)));
    }
    out.resize(written);
    return out;
}

// Round trip of the validation files through the float encoder and the integer decoder.
Validation Validate(const std::vector<SpeechFile>& files, const ExcitationTables& tables, int threads) {
    auto decoderTables = std::make_unique<DecoderTables>();
    DeriveDecoderTables(tables, *decoderTables);
    struct FileResult {
        SegmentalSnrResult snr, lsd;
        double perceptual[kValidationLossCount] = {};
    };
    std::vector<FileResult> results(files.size());
    ForEachFile(files.size(), threads, [&](size_t i, int) {
        auto encoder = std::make_unique<SpeechEncoder>();
        encoder->Init(8000, tables);
        std::vector<uint8_t> frames;
        EncodeFile(*encoder, files[i].samples, &frames);
        FrameDecoder decoder(*decoderTables);
        decoder.Reset();
        std::vector<int16_t> decoded(frames.size() / kFrameBytes * kFrameSamples);
        for (size_t f = 0; f * kFrameBytes < frames.size(); ++f) {
            decoder.DecodeOneFrame(&frames[f * kFrameBytes], &decoded[f * kFrameSamples]);
        }
        results[i].snr = SegmentalSnr(HighPassReference(files[i].samples), decoded);
        results[i].lsd = LogSpectralDistance(files[i].samples, decoded);
        results[i].perceptual[0] = PerceptualQuality(files[i].samples, decoded).score;
        const int count = static_cast<int>(frames.size() / kFrameBytes);
        for (int l = 1; l < kValidationLossCount; ++l) {
            decoder.Reset();
            const auto lossy = DecodeWithLosses(decoder, frames, FrameLosses(count, i, l, 1, kValidationLosses[l]));
            results[i].perceptual[l] = PerceptualQuality(files[i].samples, lossy).score;
        }
    });
    Validation total;
    for (size_t i = 0; i < files.size(); ++i) {
        const FileResult& r = results[i];
        total.snr.sumDb += r.snr.sumDb;
        total.snr.segments += r.snr.segments;
        total.lsd.sumDb += r.lsd.sumDb;
        total.lsd.segments += r.lsd.segments;
        for (int l = 0; l < kValidationLossCount; ++l) total.perceptual[l].Add(files[i].speaker, r.perceptual[l]);
    }
    return total;
}

// "Allison 3.480 / 2.453 / 1.727, Menardi ..., mean ...": the perceptual score clean and at each loss
// rate, per speaker and, for more than one, over the speakers.
std::string PerceptualSummary(const Validation& v) {
    auto scores = [&](auto score) {
        std::string text;
        for (int l = 0; l < kValidationLossCount; ++l) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%.3f", l ? " / " : "", score(v.perceptual[l]));
            text += buf;
        }
        return text;
    };
    std::string text;
    const std::vector<std::string>& speakers = v.perceptual[0].Speakers();
    for (size_t s = 0; s < speakers.size(); ++s) {
        text += speakers[s] + " " + scores([&](const SpeakerScores& p) { return p.Mean(s); }) + ", ";
    }
    if (speakers.size() < 2) return text.substr(0, text.size() - 2);
    return text + "mean " + scores([](const SpeakerScores& p) { return p.MeanOverSpeakers(); });
}

// Per speaker and loss rate, how far `ours` leads `theirs` (the same files), with that lead's noise.
// Ours beat theirs when they lead clean on every speaker beyond the noise and trail at no loss rate
// beyond it.
void PrintComparison(const Validation& ours, const Validation& theirs, const std::string& theirName) {
    std::printf("against %s: perceptual score, these tables less those (spread over resamples of the "
                "speaker's files; first half of the files less second half)\n",
                theirName.c_str());
    static const char* const kSigns[] = {"worse", "within the noise", "better"};
    bool beat = true;
    const std::vector<std::string>& speakers = ours.perceptual[0].Speakers();
    for (size_t s = 0; s < speakers.size(); ++s) {
        for (int l = 0; l < kValidationLossCount; ++l) {
            const ScoreDifference d = CompareScores(ours.perceptual[l].Scores(s), theirs.perceptual[l].Scores(s));
            std::printf("  %-10s %3.0f %% loss  %+.3f (%.3f; %+.3f)  %s\n", speakers[s].c_str(),
                        kValidationLosses[l] * 100.0, d.mean, d.spread, d.halves, kSigns[d.Sign() + 1]);
            if (l == 0 ? d.Sign() <= 0 : d.Sign() < 0) beat = false;
        }
    }
    std::printf("  mean over speakers");
    for (int l = 0; l < kValidationLossCount; ++l) {
        std::printf("%s%+.3f", l ? " / " : " ",
                    ours.perceptual[l].MeanOverSpeakers() - theirs.perceptual[l].MeanOverSpeakers());
    }
    std::printf("\n  these tables beat those on every speaker: %s\n", beat ? "yes" : "no");
}

std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s + "f";
}

std::string TablesSource(const ExcitationTables& t, const std::string& command, const std::string& summary) {
    std::ostringstream os;
    os << "// Generated by qdtrain (codec/training/TrainTables.cpp), command line:\n"
       << "//   " << command << "\n"
       << "// " << summary << "\n"
       << "// Do not edit; run the command again instead.\n"
       << "#include \"ExcitationTables.h\"\n\n"
       << "namespace qdcodec {\n\n"
       << "const ExcitationTables kTrainedTables = {\n    {\n";
    for (int b = 0; b < 2; ++b) {
        os << "        {  // codebook " << b + 1 << "\n";
        for (int j = 0; j < kBasisVectors; ++j) {
            os << "            {";
            for (int n = 0; n < N; ++n) {
                os << (n % 6 == 0 ? "\n                " : " ") << FormatFloat(t.basis[b][j][n]) << ",";
            }
            os << "},\n";
        }
        os << "        },\n";
    }
    os << "    },\n    {  // beta, gamma1, gamma2\n";
    for (int r = 0; r < kGainRows; ++r) {
        os << "        {" << FormatFloat(t.gains[r][0]) << ", " << FormatFloat(t.gains[r][1]) << ", "
           << FormatFloat(t.gains[r][2]) << "},\n";
    }
    os << "    },\n};\n\n}  // namespace qdcodec\n";
    return os.str();
}

constexpr char kUsage[] =
    "usage: qdtrain --out FILE.cpp [--sounds DIR] [--languages en,es,it] [--hold-every 10]\n"
    "               [--iterations 6] [--lloyd-iterations 10] [--level-weighting 0.5] [--threads 8]\n"
    "               [--code-emphasis 0] [--zero-mean] [--limit N] [--seed 1] [--start TABLES.cpp]\n"
    "               [--against TABLES.cpp]\n"
    "       qdtrain --evaluate TABLES.cpp [--against TABLES.cpp] [--sounds DIR] [--languages en,es,it]\n"
    "               [--threads 8]\n";

constexpr char kHelp[] = "\n"
                         "  --out FILE.cpp           where the trained tables are written\n"
                         "  --evaluate TABLES.cpp    measure these tables on the validation files, no training\n"
                         "  --start TABLES.cpp       train from these tables instead of seeded random ones\n"
                         "  --against TABLES.cpp     compare the result with these tables, file by file\n"
                         "  --sounds DIR             the root of the recorded speech\n"
                         "  --languages LIST         the languages trained and measured, comma-separated\n"
                         "  --hold-every N           every N-th file per language is held aside for validation\n"
                         "  --limit N                files per language, for quick trials (0: all)\n"
                         "  --iterations N           training iterations\n"
                         "  --lloyd-iterations N     gain training steps per iteration\n"
                         "  --level-weighting W      subframe errors weighed by (energy + E)^-W\n"
                         "  --code-emphasis MU       the last basis vectors tilted by 1 - MU z^-1\n"
                         "  --zero-mean              the last basis vectors lose their mean first\n"
                         "  --seed N                 the random start and the gain restarts\n"
                         "  --threads N              worker threads (part of the result)\n"
                         "  --help                   this text\n";

// -1 when the run goes ahead, else the exit status: 0 after --help, 2 for a usage error (with a message).
int ParseOptions(int argc, char** argv, Options& opt) {
    enum {
        kSounds = 1,
        kLanguages,
        kHoldEvery,
        kIterations,
        kLloydIterations,
        kThreads,
        kLimit,
        kLevelWeighting,
        kCodeEmphasis,
        kZeroMean,
        kSeed,
        kOut,
        kStart,
        kEvaluate,
        kAgainst,
        kHelpOption
    };
    static const option kOptions[] = {{"sounds", required_argument, nullptr, kSounds},
                                      {"languages", required_argument, nullptr, kLanguages},
                                      {"hold-every", required_argument, nullptr, kHoldEvery},
                                      {"iterations", required_argument, nullptr, kIterations},
                                      {"lloyd-iterations", required_argument, nullptr, kLloydIterations},
                                      {"threads", required_argument, nullptr, kThreads},
                                      {"limit", required_argument, nullptr, kLimit},
                                      {"level-weighting", required_argument, nullptr, kLevelWeighting},
                                      {"code-emphasis", required_argument, nullptr, kCodeEmphasis},
                                      {"zero-mean", no_argument, nullptr, kZeroMean},
                                      {"seed", required_argument, nullptr, kSeed},
                                      {"out", required_argument, nullptr, kOut},
                                      {"start", required_argument, nullptr, kStart},
                                      {"evaluate", required_argument, nullptr, kEvaluate},
                                      {"against", required_argument, nullptr, kAgainst},
                                      {"help", no_argument, nullptr, kHelpOption},
                                      {nullptr, 0, nullptr, 0}};
    auto usage = [] {
        std::fputs(kUsage, stderr);
        return 2;
    };
    for (int o, index = 0; (o = getopt_long(argc, argv, "", kOptions, &index)) != -1;) {
        bool valid = true;
        auto number = [&](auto& value) { return ReadOptionNumber("qdtrain", kOptions[index].name, optarg, value); };
        switch (o) {
        case kSounds:
            opt.corpus.sounds = optarg;
            break;
        case kLanguages: {
            opt.corpus.languages.clear();
            std::stringstream ss(optarg);
            for (std::string l; std::getline(ss, l, ',');) opt.corpus.languages.push_back(l);
            break;
        }
        case kHoldEvery:
            valid = number(opt.corpus.holdEvery);
            break;
        case kIterations:
            valid = number(opt.iterations);
            break;
        case kLloydIterations:
            valid = number(opt.lloydIterations);
            break;
        case kThreads:
            valid = number(opt.threads);
            break;
        case kLimit:
            valid = number(opt.corpus.limit);
            break;
        case kLevelWeighting:
            valid = number(opt.levelWeighting);
            break;
        case kCodeEmphasis:
            valid = number(opt.codeEmphasis);
            break;
        case kZeroMean:
            opt.zeroMean = true;
            break;
        case kSeed:
            valid = number(opt.seed);
            break;
        case kOut:
            opt.out = optarg;
            break;
        case kStart:
            opt.start = optarg;
            break;
        case kEvaluate:
            opt.evaluate = optarg;
            break;
        case kAgainst:
            opt.against = optarg;
            break;
        case kHelpOption:
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        default:
            return usage(); // getopt has said why
        }
        if (!valid) return usage();
    }
    if (optind < argc) {
        std::fprintf(stderr, "qdtrain: unexpected argument '%s'\n", argv[optind]);
        return usage();
    }
    if (opt.out.empty() && opt.evaluate.empty()) {
        std::fprintf(stderr, "qdtrain: --out or --evaluate is needed\n");
        return usage();
    }
    if (opt.corpus.holdEvery < 2 || opt.threads < 1 || opt.iterations < 0) {
        std::fprintf(stderr, "qdtrain: --hold-every takes 2 or more, --threads 1 or more, --iterations 0 or more\n");
        return usage();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    // As given, before getopt reorders argv: the generated file records it.
    std::string command = "qdtrain";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    Options opt;
    if (const int status = ParseOptions(argc, argv, opt); status >= 0) return status;

    const auto started = std::chrono::steady_clock::now();
    SpeechCorpus corpus;
    std::string error;
    if (!LoadSpeechCorpus(opt.corpus, corpus, error)) {
        std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
        return 1;
    }
    std::printf("training: %zu files, %.1f min; validation: %zu files, %.1f min\n", corpus.training.size(),
                TotalSamples(corpus.training) / 8000.0 / 60.0, corpus.validation.size(),
                TotalSamples(corpus.validation) / 8000.0 / 60.0);
    if (corpus.training.empty()) {
        std::fprintf(stderr, "qdtrain: no training files under %s with --hold-every %d\n", opt.corpus.sounds.c_str(),
                     opt.corpus.holdEvery);
        return 1;
    }

    Random rng(opt.seed);
    auto tables = std::make_unique<ExcitationTables>();
    InitialTables(*tables, rng);
    const std::string& given = opt.evaluate.empty() ? opt.start : opt.evaluate;
    if (!given.empty() && !ReadTablesSource(given, *tables, error)) {
        std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
        return 1;
    }
    auto report = [&](const char* stage, int iteration) {
        const Validation v = Validate(corpus.validation, *tables, opt.threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("iteration %d %-8s validation segSNR %.2f dB, LSD %.2f dB (%d segments), perceptual clean / "
                    "5 %% / 10 %% loss %s  [%.0f s]\n",
                    iteration, stage, v.snr.Mean(), v.lsd.Mean(), v.snr.segments, PerceptualSummary(v).c_str(),
                    seconds);
        std::fflush(stdout);
        return v;
    };
    // The comparison with --against, after the last report.
    auto compare = [&](const Validation& ours) {
        if (opt.against.empty()) return true;
        auto theirs = std::make_unique<ExcitationTables>();
        if (!ReadTablesSource(opt.against, *theirs, error)) {
            std::fprintf(stderr, "qdtrain: %s\n", error.c_str());
            return false;
        }
        PrintComparison(ours, Validate(corpus.validation, *theirs, opt.threads), opt.against);
        return true;
    };
    const Validation initial = report("initial", 0);
    if (!opt.evaluate.empty()) return compare(initial) ? 0 : 1;

    // Untrained basis vectors make poor gain statistics: the first gains come from the initial grid.
    for (int it = 1; it <= opt.iterations; ++it) {
        {
            const auto stats = RunPass(corpus.training, *tables, opt.threads, opt.levelWeighting);
            for (int b = 0; b < 2; ++b) {
                if (!SolveBasis(*stats, b, tables->basis[b])) std::fprintf(stderr, "codebook %d not solved\n", b + 1);
                // Only once, on the last solve: the next solve would start from the tilted vectors
                // and tilt them again.
                if (it == opt.iterations) {
                    if (opt.zeroMean) RemoveBasisMean(tables->basis[b]);
                    EmphasiseBasis(tables->basis[b], opt.codeEmphasis);
                }
            }
            std::printf("iteration %d pass: %ld subframes, weighted SNR %.2f dB\n", it, stats->Subframes(),
                        stats->WeightedSnrDb());
        }
        report("basis", it);
        {
            const auto stats = RunPass(corpus.training, *tables, opt.threads, opt.levelWeighting);
            const double score = TrainGains(*stats, tables->gains, opt.lloydIterations, opt.threads, rng);
            std::printf("iteration %d pass: weighted SNR %.2f dB, mean gain score %.6f\n", it, stats->WeightedSnrDb(),
                        score);
        }
        report("gains", it);
    }
    SortGainRows(tables->gains);
    const Validation final = report("final", opt.iterations);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string languages;
    for (const auto& l : opt.corpus.languages) languages += (languages.empty() ? "" : ",") + l;
    char figures[320];
    std::snprintf(figures, sizeof figures,
                  "%zu training files (%s), every %d-th file per language held aside; validation:\n"
                  "// segmental SNR %.2f dB against the high-passed input, log-spectral distance %.2f dB,\n"
                  "// perceptual quality clean / 5 %% / 10 %% frame loss:\n// ",
                  corpus.training.size(), languages.c_str(), opt.corpus.holdEvery, final.snr.Mean(), final.lsd.Mean());
    std::ofstream out(opt.out, std::ios::binary);
    out << TablesSource(*tables, command, figures + PerceptualSummary(final));
    std::printf("wrote %s in %.0f s\n", opt.out.c_str(), seconds);
    if (!compare(final)) return 1;
    return out ? 0 : 1;
}
