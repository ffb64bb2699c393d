// The all-pole filters 1/Aw(z) of the search: the weighted speech with the ringing, the candidates,
// the basis vectors and the pitch search's impulse responses.
#include <algorithm>

#include "ExcitationLanes_FLP.h"
#include "ExcitationSearch_FLP.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;

// The seven basis vectors of both codebooks through 1/Aw(z) from a zero state, all fourteen at
// once, a codebook to a register: the recursion is serial in time, but the vectors are independent
// of one another.
template <class V>
[[gnu::always_inline]] inline void FilterBases(const std::array<BasisLanes, 2>& basis, const LpcVector& aw,
                                               BasisSet& q1, BasisSet& q2) {
    static_assert(kBasisLanes == kLanes);
    V y[kLpcOrder + N][2]; // rows 0..9: the zero state
    for (int i = 0; i < kLpcOrder; ++i) y[i][0] = y[i][1] = V{};
    V a[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) Splat(a[i], aw[i]);
    for (int n = 0; n < N; ++n) {
        V sum[2];
        Load8(sum[0], basis[0][n].data());
        Load8(sum[1], basis[1][n].data());
        // Oldest tap first, so that only the last step waits for the newest output.
        for (int i = kLpcOrder - 1; i >= 0; --i) {
            const V* past = y[kLpcOrder + n - 1 - i];
            sum[0] -= a[i] * past[0];
            sum[1] -= a[i] * past[1];
        }
        y[kLpcOrder + n][0] = sum[0];
        y[kLpcOrder + n][1] = sum[1];
    }
    for (int n = 0; n < N; ++n) {
        const V* row = y[kLpcOrder + n];
        for (int j = 0; j < kBasisVectors; ++j) {
            q1[j][n] = row[0][j];
            q2[j][n] = row[1][j];
        }
    }
}

} // namespace

QD_WIDE_LANES void FilterBasisVectors(const std::array<BasisLanes, 2>& basis, const LpcVector& aw, BasisSet& q1,
                                      BasisSet& q2) {
    QD_LANES(FilterBases, basis, aw, q1, q2);
}

void PitchImpulseResponses(const SubframeFilters& filters, PitchImpulses& h) {
    // Each sample sums its taps newest first, one long chain; the four subframes' chains run side
    // by side, a lane each.
    F4 aw[kLpcOrder], y[kImpulseLength];
    for (int i = 0; i < kLpcOrder; ++i)
        aw[i] = F4{filters[0].aw[i], filters[1].aw[i], filters[2].aw[i], filters[3].aw[i]};
    y[0] = F4{} + 1.0f;
    for (int n = 1; n < kImpulseLength; ++n) {
        F4 sum{};
        for (int i = 1; i <= std::min(n, kLpcOrder); ++i) sum -= aw[i - 1] * y[n - i];
        y[n] = sum;
    }
    for (int s = 0; s < kSubframes; ++s) {
        for (int n = 0; n < kImpulseLength; ++n) h[s][n] = y[n][s];
    }
}

QD_WIDE_LANES void FilterAllPole(const float* x, const LpcVector& aw, float* y, float* mem) {
    // buf[10 + n] is y[n] and buf[9 - i] the memory's y[-1 - i]: no shifting per sample.
    float buf[kLpcOrder + N];
    for (int i = 0; i < kLpcOrder; ++i) buf[kLpcOrder - 1 - i] = mem ? mem[i] : 0.0f;
    for (int n = 0; n < N; ++n) {
        float sum = x[n];
        const float* past = buf + kLpcOrder + n - 1;
        // Oldest tap first: the chain from one output to the next is then one product and one
        // subtraction long.
        for (int i = kLpcOrder - 1; i >= 0; --i) sum -= aw[i] * past[-i];
        buf[kLpcOrder + n] = sum;
        y[n] = sum;
    }
    if (mem) {
        for (int i = 0; i < kLpcOrder; ++i) mem[i] = buf[kLpcOrder + N - 1 - i];
    }
}

// FilterAllPole of x (memory mem, updated) and of zeros from the memory ringMem (left as it is),
// the two recursions a lane each: each alone waits on its newest output at every sample.
QD_WIDE_LANES void FilterAllPoleWithRinging(const float* x, const LpcVector& aw, float* y, float* mem,
                                            const float* ringMem, float* ringing) {
    F4 buf[kLpcOrder + N];
    for (int i = 0; i < kLpcOrder; ++i) buf[kLpcOrder - 1 - i] = F4{mem[i], ringMem[i], 0.0f, 0.0f};
    F4 a[kLpcOrder];
    for (int i = 0; i < kLpcOrder; ++i) a[i] = F4{} + aw[i];
    for (int n = 0; n < N; ++n) {
        F4 sum = {x[n], 0.0f, 0.0f, 0.0f};
        const F4* past = buf + kLpcOrder + n - 1;
        for (int i = kLpcOrder - 1; i >= 0; --i) sum -= a[i] * past[-i];
        buf[kLpcOrder + n] = sum;
        y[n] = sum[0];
        ringing[n] = sum[1];
    }
    for (int i = 0; i < kLpcOrder; ++i) mem[i] = buf[kLpcOrder + N - 1 - i][0];
}

} // namespace qdcodec
