// The closed-loop passes: every subframe the encoder's own searches code, gathered into the normal
// equations of the basis vectors and the gain terms of the rows.
#include "Training.h"

namespace qdcodec::training {
namespace {

constexpr int N = kSubframeSamples;

} // namespace

// For each of the two codebooks, w_ holds one N×N matrix per codeword and v_ one N-vector per
// codeword, all zeroed at the start.
PassStats::PassStats(const ExcitationTables& tables, double levelWeighting)
        : tables_(tables), levelWeighting_(levelWeighting) {
    for (int b = 0; b < 2; ++b) {
        w_[b].assign(static_cast<size_t>(kCodewords) * N * N, 0.0);
        v_[b].assign(static_cast<size_t>(kCodewords) * N, 0.0);
    }
}

void PassStats::OnSubframe(const SubframeTrace& tr) {
    // The effective gains are the gain row's entries scaled by the traced factors. With no pitch
    // lag the adaptive part contributes nothing.
    const float* g = tables_.gains[tr.gainRow];
    const double gb = tr.lag > 0 ? g[0] * tr.gb : 0.0;
    const double g1 = g[1] * tr.g1;
    const double g2 = g[2] * tr.g2;

    double targetEnergy = 0.0, error = 0.0;
    double t1[N], t2[N];
    for (int n = 0; n < N; ++n) {
        const double t = tr.target[n];
        const double pitch = gb * tr.pitchFiltered[n];
        // t1 is the target less the pitch part and codebook 2's part, which is what codebook 1 has
        // to match. t2 is the same with the roles of the codebooks swapped.
        t1[n] = t - pitch - g2 * tr.code2Filtered[n];
        t2[n] = t - pitch - g1 * tr.code1Filtered[n];
        // e is the residual after all three contributions. Its energy, summed here, is the coding
        // error the pass reports.
        const double e = t1[n] - g1 * tr.code1Filtered[n];
        targetEnergy += t * t;
        error += e * e;
    }
    targetEnergy_ += targetEnergy;
    error_ += error;
    ++subframes_;
    // The floor is the energy of N samples at amplitude 100/32768. It keeps the power finite for a
    // silent subframe.
    constexpr double kQuietSubframe = N * (100.0 / 32768.0) * (100.0 / 32768.0);
    // The weight is (energy + floor)^-levelWeighting. At 0 every subframe weighs 1. At 1 each
    // subframe is scaled by its inverse energy, so quiet and loud subframes count alike relative
    // to their level.
    const double weight = std::pow(targetEnergy + kQuietSubframe, -levelWeighting_);

    // H'H of the lower-triangular convolution by the impulse response, by prefix sums per lag.
    const float* h = tr.impulse.data();
    // Each thread has its own copy. Every entry is rewritten on every call, because each pair (a,
    // a + d) with d from 0 to N - 1 is set together with its mirror.
    static thread_local double hth[N][N];
    for (int d = 0; d < N; ++d) {
        // hth[a][a+d] = sum over m = 0..39-(a+d) of h[m+d] h[m]
        double prefix[N];
        double acc = 0.0;
        for (int m = 0; m + d < N; ++m) {
            acc += static_cast<double>(h[m + d]) * h[m];
            // prefix[m] is the sum of h[k + d]·h[k] for k from 0 to m. For d = 0 the last prefix
            // is the full energy of the impulse response.
            prefix[m] = acc;
        }
        for (int a = 0; a + d < N; ++a) {
            // Entry (a, a + d) of H'H sums h[n − a]·h[n − a − d] for n from a + d to N − 1. That
            // equals the prefix ending at N − 1 − (a + d).
            hth[a][a + d] = hth[a + d][a] = prefix[N - 1 - (a + d)];
        }
    }
    // Each codebook builds its normal equations against its own partial target with its own
    // effective gain.
    Accumulate(0, tr.code1, g1, weight, hth, h, t1);
    Accumulate(1, tr.code2, g2, weight, hth, h, t2);

    // There are nine gain terms: products of the traced gain factors with the subframe's
    // correlations, kept for fitting the gain rows.
    std::array<float, kGainTerms> terms = {tr.gb * tr.corr.tb,         tr.g1 * tr.corr.t1,
                                           tr.g2 * tr.corr.t2,         tr.gb * tr.g1 * tr.corr.b1,
                                           tr.gb * tr.g2 * tr.corr.b2, tr.g1 * tr.g2 * tr.corr.x12,
                                           tr.gb * tr.gb * tr.corr.bb, tr.g1 * tr.g1 * tr.corr.x11,
                                           tr.g2 * tr.g2 * tr.corr.x22};
    // Without a pitch lag, the four terms that involve the adaptive contribution are zeroed.
    if (tr.lag == 0) terms[0] = terms[3] = terms[4] = terms[6] = 0.0f;
    // These entries are kept per subframe alongside the weight, in observation order.
    gainTerms_.push_back(terms);
    weights_.push_back(static_cast<float>(weight));
}

// The matrices and vectors are summed. The per-subframe lists are appended in the order the merges
// happen.
void PassStats::Add(const PassStats& o) {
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

void PassStats::Accumulate(int book, int code, double gain, double weight, const double (&hth)[N][N], const float* h,
                           const double* t) {
    // A zero gain would add nothing to either sum, so the codeword's entry is left untouched.
    if (gain == 0.0) return;
    double* w = &w_[book][static_cast<size_t>(code) * N * N];
    // This accumulates the weighted normal equations for minimising ||t − gain·H·c||² over the
    // codeword's vector c: w gains weight·gain²·H'H and v gains weight·gain·H't.
    const double g2 = weight * gain * gain;
    for (int a = 0; a < N; ++a) {
        for (int b = 0; b < N; ++b) w[a * N + b] += g2 * hth[a][b];
    }
    double* v = &v_[book][static_cast<size_t>(code) * N];
    for (int a = 0; a < N; ++a) {
        double sum = 0.0;
        // Component a of H't is the sum of h[n − a]·t[n] for n ≥ a, because H is the
        // lower-triangular convolution by h.
        for (int n = a; n < N; ++n) sum += h[n - a] * t[n];
        v[a] += weight * gain * sum;
    }
}

std::unique_ptr<PassStats> RunPass(const std::vector<SpeechFile>& files, const ExcitationTables& tables, int threads,
                                   double levelWeighting) {
    std::vector<std::unique_ptr<PassStats>> perThread;
    // There is one PassStats per thread, so observers never share sums. ForEachFile's thread index
    // must stay below `threads`.
    for (int t = 0; t < threads; ++t) perThread.push_back(std::make_unique<PassStats>(tables, levelWeighting));
    ForEachFile(files.size(), threads, [&](size_t i, int t) {
        auto encoder = std::make_unique<SpeechEncoder>();
        encoder->Init(8000, tables);
        // The encoder reports each coded subframe to its thread's stats. No frames are kept,
        // because the output pointer is null.
        encoder->SetObserver(perThread[t].get());
        EncodeFile(*encoder, files[i].samples, nullptr);
    });
    auto total = std::make_unique<PassStats>(tables, levelWeighting);
    // Per-thread sums are merged in thread order into a fresh total.
    for (auto& s : perThread) total->Add(*s);
    return total;
}

} // namespace qdcodec::training
