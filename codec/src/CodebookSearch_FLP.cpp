// The codebook search: the Gray walk over the sign patterns of seven filtered basis vectors, and
// their orthogonalisation against the vectors chosen before.
#include "ExcitationLanes_FLP.h"
#include "ExcitationSearch_FLP.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;

template <class V>
[[gnu::always_inline]] inline void Orthogonalize(const float* u, BasisSet& q) {
    const float energy = Dot<V>(u, u);
    if (energy == 0.0f) return;
    for (Vector40& v : q) {
        const float share = Dot<V>(u, v.data()) / energy;
        for (int n = 0; n < N; ++n) v[n] -= share * u[n];
    }
}

} // namespace

// The Gray walk eight steps at a time, lane s for step 8 i + s (lane 7 of the last group idle): the
// bit b each step changes and lane u of its sign row: -1 where bit u of (code ^ -bitSet) & 127 is
// set, +1 where it is clear, lane 7 zero. Steps 8 i .. 8 i + 6 change bits 0 1 0 2 0 1 0 in every
// group; only the last step's bit differs from group to group.
struct WalkLanes {
    static constexpr int kGroups = 8;
    GrayWalk steps;
    float c[kWalkSteps];                        // the sign the step adds r[b] with
    int lastBit[kGroups];                       // the bit of lane 7; idle lane: 0
    float sign[kGroups][kBasisVectors][kLanes]; // idle lane: 0
    bool groupsAlike = true;                    // lanes 0..6 change bits 0 1 0 2 0 1 0
    constexpr WalkLanes() : steps(BuildGrayWalk()), c{}, lastBit{}, sign{} {
        constexpr int kGroupBits[kLanes - 1] = {0, 1, 0, 2, 0, 1, 0};
        for (int s = 0; s < kWalkSteps; ++s) {
            const int code = steps[s].code;
            const int b = steps[s].bit;
            const int bitSet = code >> b & 1;
            c[s] = bitSet ? 1.0f : -1.0f;
            const int m = (code ^ -bitSet) & (kCodewords - 1);
            if (s % kLanes == kLanes - 1) {
                lastBit[s / kLanes] = b;
            } else if (b != kGroupBits[s % kLanes]) {
                groupsAlike = false;
            }
            for (int u = 0; u < kBasisVectors; ++u) sign[s / kLanes][u][s % kLanes] = (m >> u & 1) ? -1.0f : 1.0f;
        }
    }
};
constexpr WalkLanes kWalk;
static_assert(kWalk.groupsAlike);

namespace {

// Lanes 0 1 0 2 0 1 0 of row (the bits steps 8 i .. 8 i + 6 change), then last.
[[gnu::always_inline, maybe_unused]] inline void GroupLanes(F8& lanes, const F8& row, float last) {
    lanes = __builtin_shufflevector(row, row, 0, 1, 0, 2, 0, 1, 0, 0);
    lanes[7] = last;
}
[[gnu::always_inline]] inline void GroupLanes(F4Pair& lanes, const F4Pair& row, float last) {
    lanes = {__builtin_shufflevector(row.lo, row.lo, 0, 1, 0, 2), __builtin_shufflevector(row.lo, row.lo, 0, 1, 0, 0)};
    lanes.hi[3] = last;
}

template <class V>
[[gnu::always_inline]] inline int CodebookSearch(const float* t, const BasisSet& q) {
    float r[kBasisVectors];
    // d[b][u] = 4 q_u.q_b, the lanes a step on bit b adds with their signs; d[b][b] and lane 7 zero.
    alignas(32) float d[kBasisVectors][kLanes] = {};
    float c = 0.0f;
    float g = 0.0f;
    for (int j = 0; j < kBasisVectors; ++j) {
        float tq, qq;
        DotPair<V>(t, q[j].data(), q[j].data(), q[j].data(), tq, qq);
        r[j] = 2.0f * tq;
        c -= tq;
        g += qq;
    }
    for (int i = 0; i < kBasisVectors; ++i) {
        for (int j = i + 1; j < kBasisVectors; ++j) {
            const float qq = Dot<V>(q[i].data(), q[j].data());
            d[i][j] = d[j][i] = 4.0f * qq;
            g += 2.0f * qq;
        }
    }

    // Every step's change of G, Sum8 of its signs times d[b], summed eight steps side by side
    // before the walk: lane u of d[b] is lane b of d[u]. The walk's chains through c and g are
    // then one addition per step.
    alignas(32) float change[WalkLanes::kGroups * kLanes];
    for (int i = 0; i < WalkLanes::kGroups; ++i) {
        V p[kLanes], row, sign, lanes;
        for (int u = 0; u < kBasisVectors; ++u) {
            Load8(row, d[u]);
            Load8(sign, kWalk.sign[i][u]);
            GroupLanes(lanes, row, d[u][kWalk.lastBit[i]]);
            p[u] = sign * lanes;
        }
        p[7] = V{}; // a zero sign times a zero lane
        Store8(change + kLanes * i, ((p[0] + p[4]) + (p[2] + p[6])) + ((p[1] + p[5]) + (p[3] + p[7])));
    }

    int best = 0;
    float bestC = c;
    float bestG = g;
    for (int s = 0; s < kWalkSteps; ++s) {
        c += kWalk.c[s] * r[kWalk.steps[s].bit];
        g += change[s];
        if (c * c * bestG > bestC * bestC * g) {
            best = kWalk.steps[s].code;
            bestC = c;
            bestG = g;
        }
    }
    return bestC < 0.0f ? best ^ (kCodewords - 1) : best;
}

} // namespace

QD_WIDE_LANES int SearchCodebook(const float* t, const BasisSet& q) { return QD_LANES(CodebookSearch, t, q); }

QD_WIDE_LANES void OrthogonalizeBasis(const float* u, BasisSet& q) { QD_LANES(Orthogonalize, u, q); }

} // namespace qdcodec
