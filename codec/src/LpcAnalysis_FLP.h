// Covariance-lattice analysis of the frame energy and ten reflection coefficients, quantised as they
// are found, and the per-subframe filters for the excitation search.
#pragma once

#include <array>

#include "CodecParams.h"
#include "QuantTables.h"

namespace qdcodec {

using LpcVector = std::array<float, kLpcOrder>;

// One frame's quantised coefficients.
struct LpcSet {
    float energy = 0.0f; // level value of the frame energy
    LpcVector k{};       // quantised reflection coefficients k1..k10 (level values)
    LpcVector a{};       // direct form a1..a10 of A(z) = 1 + sum a_i z^-i
    LpcVector aw{};      // bandwidth-expanded a_i * 0.8^i
};

// What the excitation search needs of one subframe.
struct SubframeFilter {
    LpcVector a{};   // subframe filter
    LpcVector aw{};  // weighting filter
    float rs = 0.0f; // residual-energy term
};

using SubframeFilters = std::array<SubframeFilter, kSubframes>;

// Appends indexes to a parameter list in coding order.
struct ParamWriter {
    CodecParams& params;
    int count = 0;
    void Append(int index) { params[count++] = static_cast<uint16_t>(index); }
};

// I: value, table. O: index (level number). Result: the level value. A value equal to a boundary takes
// the upper level.
float QuantizeScalar(float value, const QuantTable& table, int& index);

// I: k[10]. O: a[10].
void StepUpLpc(const LpcVector& k, LpcVector& a);

// I: a[10]. O: k[10] (valid only when stable). Result 1 when unstable, else 0.
int StepDownLpc(const LpcVector& a, LpcVector& k);

// I: a[10]. O: aw[10] = a_i * 0.8^i.
void ExpandBandwidth(const LpcVector& a, LpcVector& aw);

// Result e * sqrt(prod(1 - k_i^2)).
float ResidualEnergy(float e, const LpcVector& k);

// I: previous set p, current set q. O: the four subframe filters.
void InterpolateLpc(const LpcSet& p, const LpcSet& q, SubframeFilters& out);

class LpcAnalyzer {
public:
    // Builds the energy table, zeroes both sets and restarts the frame count.
    void Init();

    // I: the 225-sample analysis buffer. Appends the energy index and k1..k10 indexes; fills the
    // current set (energy, k, a, aw) and the subframe filters.
    void AnalyzeFrame(const float* analysisBuffer, ParamWriter& params, SubframeFilters& subframes);

    // The current set becomes the previous one.
    void EndFrame();

    const LpcSet& Previous() const { return sets_[previous_]; }
    const LpcSet& Current() const { return sets_[1 - previous_]; }
    const QuantTable& EnergyTable() const { return energyTable_; }

    // Frame energy and reflection indexes of the buffer (AnalyzeLpcFlat); fills energy and k only.
    void AnalyzeLpcFlat(const float* analysisBuffer, ParamWriter& params, LpcSet& set);

private:
    QuantTable energyTable_;
    std::array<float, 170> window_{};
    std::array<LpcSet, 2> sets_{};
    int previous_ = 0;
    int frameNumber_ = 0;
};

} // namespace qdcodec
