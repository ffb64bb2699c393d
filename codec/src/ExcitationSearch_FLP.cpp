// One subframe's search: the target, then the pitch lag, the two codewords and the gain row, and the
// excitation that they make.
#include <algorithm>

#include "ExcitationLanes_FLP.h"
#include "ExcitationSearch_FLP.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;

// x = sum of +-v_j with the signs of codeword c.
void SignedSum(const BasisSet& v, int c, float* x) {
    for (int n = 0; n < N; ++n) x[n] = 0.0f;
    for (int j = 0; j < kBasisVectors; ++j) {
        const float sign = (c >> j & 1) ? 1.0f : -1.0f;
        for (int n = 0; n < N; ++n) x[n] += sign * v[j][n];
    }
}

} // namespace

void ExcitationSearch::Init(const ExcitationTables& tables) {
    tables_ = &tables;
    for (int b = 0; b < 2; ++b) {
        for (int n = 0; n < N; ++n) {
            for (int k = 0; k < kBasisLanes; ++k) {
                basisLanes_[b][n][k] = k < kBasisVectors ? tables.basis[b][k][n] : 0.0f;
            }
        }
    }
    gainTable_ = BuildGainTable(tables.gains);
    gainColumns_ = ColumnsOf(gainTable_);
    history_.fill(0.0f);
    inverseMem_.fill(0.0f);
    weightMem_.fill(0.0f);
    synthMem_.fill(0.0f);
}

void ExcitationSearch::AdaptiveVector(int lag, float* b) const {
    for (int n = 0; n < N; ++n) b[n] = n < lag ? history_[kExcitationHistory - lag + n] : b[n - lag];
}

QD_WIDE_LANES void ExcitationSearch::SearchSubframe(const float* speech, const SubframeFilter& filter,
                                                    const PitchImpulse& h, ParamWriter& params) {
    // Weighted speech: A(z) then 1/Aw(z), then the target without the ringing of earlier subframes.
    float input[kLpcOrder + N]; // the memory's last inputs, oldest first, then the subframe
    for (int i = 0; i < kLpcOrder; ++i) input[kLpcOrder - 1 - i] = inverseMem_[i];
    std::copy(speech, speech + N, input + kLpcOrder);
    float residual[N];
    for (int n = 0; n < N; ++n) {
        float sum = speech[n];
        const float* past = input + kLpcOrder + n - 1;
        for (int i = 0; i < kLpcOrder; ++i) sum += filter.a[i] * past[-i];
        residual[n] = sum;
    }
    for (int i = 0; i < kLpcOrder; ++i) inverseMem_[i] = speech[N - 1 - i];

    // The weighted speech and the ringing (the synthesis filter's memory with no input) side by side.
    float weighted[N], ringing[N];
    FilterAllPoleWithRinging(residual, filter.aw, weighted, weightMem_.data(), synthMem_.data(), ringing);

    SubframeTrace trace;
    float* t = trace.target.data();
    for (int n = 0; n < N; ++n) t[n] = weighted[n] - ringing[n];

    const int lag = SearchPitchLag(t, h);
    float b[N] = {};
    float* bf = trace.pitchFiltered.data();
    if (lag > 0) {
        AdaptiveVector(lag, b);
        FilterAllPole(b, filter.aw, bf, nullptr);
    }

    // Filtering is linear: x1' and x2' are the signed sums of the filtered basis vectors, kept
    // aside before the orthogonalisation.
    BasisSet filtered, filtered2, q;
    FilterBasisVectors(basisLanes_, filter.aw, filtered, filtered2);
    q = filtered;
    if (lag > 0) OrthogonalizeBasis(bf, q);
    const int c1 = SearchCodebook(t, q);
    float x1[N], x1o[N];
    CodewordVector(tables_->basis[0], c1, x1);
    SignedSum(q, c1, x1o);
    float* x1f = trace.code1Filtered.data();
    SignedSum(filtered, c1, x1f);

    q = filtered2;
    if (lag > 0) OrthogonalizeBasis(bf, q);
    OrthogonalizeBasis(x1o, q);
    const int c2 = SearchCodebook(t, q);
    float x2[N];
    CodewordVector(tables_->basis[1], c2, x2);
    float* x2f = trace.code2Filtered.data();
    SignedSum(filtered2, c2, x2f);

    const float gb = lag > 0 ? GainScale(b, filter.rs) : 0.0f;
    const float g1 = GainScale(x1, filter.rs);
    const float g2 = GainScale(x2, filter.rs);
    const GainCorrelations corr = CorrelationsOf(t, bf, x1f, x2f);
    const int row = SearchGainTable(gainColumns_, lag > 0, gb, g1, g2, corr);

    params.Append(lag > 0 ? lag - kLagIndexOffset : 0);
    params.Append(c1);
    params.Append(c2);
    params.Append(row);

    // BuildExcitation
    const GainRow& gains = gainTable_[row];
    const float wb = lag > 0 ? gains[0] * gb / 2.0f : 0.0f;
    const float w1 = gains[1] * g1 / 2.0f;
    const float w2 = gains[2] * g2 / 2.0f;
    float ex[N];
    for (int n = 0; n < N; ++n) ex[n] = wb * b[n] + w1 * x1[n] + w2 * x2[n];
    std::copy(history_.begin() + N, history_.end(), history_.begin());
    std::copy(ex, ex + N, history_.end() - N);

    float synth[N];
    FilterAllPole(ex, filter.aw, synth, synthMem_.data());

    if (observer_) {
        const float impulseIn[N] = {1.0f};
        FilterAllPole(impulseIn, filter.aw, trace.impulse.data(), nullptr);
        trace.lag = lag;
        trace.code1 = c1;
        trace.code2 = c2;
        trace.gainRow = row;
        trace.gb = gb;
        trace.g1 = g1;
        trace.g2 = g2;
        trace.corr = corr;
        observer_->OnSubframe(trace);
    }
}

} // namespace qdcodec
