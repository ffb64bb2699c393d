// Analysis-by-synthesis search of one subframe's excitation: pitch lag, two seven-bit codewords and
// one gain row, each minimising the perceptually weighted error.
#pragma once

#include <array>
#include <cstdint>

#include "CodecParams.h"
#include "ExcitationTables.h"
#include "LpcAnalysis_FLP.h"

namespace qdcodec {

constexpr int kImpulseLength = 21;
constexpr int kExcitationHistory = kMaxLag; // 146

using Vector40 = std::array<float, kSubframeSamples>;
using BasisSet = std::array<Vector40, kBasisVectors>;
using GainRow = std::array<float, kGainTerms>;
// A codebook's seven vectors side by side, sample by sample (the eighth lane zero), so that the
// search filters them all in one pass.
constexpr int kBasisLanes = 8;
using BasisLanes = std::array<std::array<float, kBasisLanes>, kSubframeSamples>;
using GainTable = std::array<GainRow, kGainRows>;
// The same table term by term (column i holds term i of every row), as the search reads it.
using GainColumns = std::array<std::array<float, kGainRows>, kGainTerms>;

struct GrayStep {
    uint8_t code; // Gray code of i
    uint8_t bit;  // the bit in which it differs from the previous code
};
constexpr int kWalkSteps = kCodewords / 2 - 1;
using GrayWalk = std::array<GrayStep, kWalkSteps>;

// Nine terms per row: 2b, 2g1, 2g2, -2b*g1, -2b*g2, -2g1*g2, -b^2, -g1^2, -g2^2.
GainTable BuildGainTable(const float gains[kGainRows][3]);
GainColumns ColumnsOf(const GainTable& table);
// The walk of SearchCodebook over the codewords with bit 6 clear, one bit at a time.
constexpr GrayWalk BuildGrayWalk() {
    GrayWalk walk{};
    for (int i = 1; i <= kWalkSteps; ++i) {
        int bit = 0;
        while (!(i >> bit & 1)) ++bit;
        walk[i - 1] = {static_cast<uint8_t>(i ^ (i >> 1)), static_cast<uint8_t>(bit)};
    }
    return walk;
}

// The first kImpulseLength samples of the impulse response of 1/Aw(z), as the pitch lag search
// sums them, for the four subframes of a frame.
using PitchImpulse = std::array<float, kImpulseLength>;
using PitchImpulses = std::array<PitchImpulse, kSubframes>;
void PitchImpulseResponses(const SubframeFilters& filters, PitchImpulses& h);

// y = x through 1/Aw(z); mem[i] holds y[n-1-i] on entry and is updated (nullptr: zero state).
void FilterAllPole(const float* x, const LpcVector& aw, float* y, float* mem);

// FilterAllPole of x (memory mem, updated) and of zeros from the memory ringMem (left as it is): the
// weighted speech and the ringing of the earlier subframes.
void FilterAllPoleWithRinging(const float* x, const LpcVector& aw, float* y, float* mem, const float* ringMem,
                              float* ringing);

// Both codebooks' seven basis vectors through 1/Aw(z) from a zero state.
void FilterBasisVectors(const std::array<BasisLanes, 2>& basis, const LpcVector& aw, BasisSet& q1, BasisSet& q2);

// I: target t, filtered vectors q[7]. Result: the codeword maximising C^2/G, always with C >= 0.
int SearchCodebook(const float* t, const BasisSet& q);

// Removes from every vector its component along u (unchanged when u has zero energy).
void OrthogonalizeBasis(const float* u, BasisSet& q);

// Result rs / sqrt(energy of v), or 0 when that energy is 1e-10 or less.
float GainScale(const float* v, float rs);

// Correlations over 40 samples of the target and the filtered vectors b', x1', x2'.
struct GainCorrelations {
    float tb, t1, t2, b1, b2, x12, bb, x11, x22;
};

// The correlations of target t with the filtered vectors b', x1', x2' and among them.
GainCorrelations CorrelationsOf(const float* t, const float* b, const float* x1, const float* x2);

// Result: the row with the largest score, row 0 when none beats -50.
int SearchGainTable(const GainColumns& table, bool lagPresent, float gb, float g1, float g2, const GainCorrelations& r);

// What one subframe's search found, handed to an observer (table training).
struct SubframeTrace {
    Vector40 target{};        // t
    Vector40 impulse{};       // impulse response of 1/Aw_s(z), 40 samples
    Vector40 pitchFiltered{}; // b'
    Vector40 code1Filtered{}; // x1'
    Vector40 code2Filtered{}; // x2'
    int lag = 0;
    int code1 = 0;
    int code2 = 0;
    int gainRow = 0;
    float gb = 0, g1 = 0, g2 = 0;
    GainCorrelations corr{};
};

class SubframeObserver {
public:
    virtual ~SubframeObserver() = default;
    virtual void OnSubframe(const SubframeTrace& trace) = 0;
};

class ExcitationSearch {
public:
    // Binds the tables, builds the gain table, zeroes history and memories.
    void Init(const ExcitationTables& tables);

    // Codes 40 speech samples with the subframe's filters (h: the subframe's PitchImpulseResponses);
    // appends lag, code 1, code 2, gain.
    void SearchSubframe(const float* speech, const SubframeFilter& filter, const PitchImpulse& h, ParamWriter& params);

    // Result the chosen lag (20..146) or 0; t the target, h from PitchImpulseResponses.
    int SearchPitchLag(const float* t, const PitchImpulse& h) const;

    void SetObserver(SubframeObserver* observer) { observer_ = observer; }
    const float* ExcitationHistory() const { return history_.data(); }

private:
    void AdaptiveVector(int lag, float* b) const;

    const ExcitationTables* tables_ = nullptr;
    std::array<BasisLanes, 2> basisLanes_{};
    GainTable gainTable_{};
    GainColumns gainColumns_{};
    std::array<float, kExcitationHistory> history_{}; // oldest first, [145] newest
    std::array<float, kLpcOrder> inverseMem_{};       // last speech inputs of A(z)
    std::array<float, kLpcOrder> weightMem_{};        // last outputs of 1/Aw(z) on the residual
    std::array<float, kLpcOrder> synthMem_{};         // last outputs of 1/Aw(z) on the excitation
    SubframeObserver* observer_ = nullptr;
};

} // namespace qdcodec
