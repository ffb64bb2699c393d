// The pitch lag search: every lag's filtered candidate against the target, in registers.
#include <algorithm>
#include <utility>

#include "ExcitationLanes_FLP.h"
#include "ExcitationSearch_FLP.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;

constexpr int kRegisters = N / kLanes;
constexpr int kPaddedImpulse = kImpulseLength - 2 + N + kLanes; // room for every load below
static_assert(N % kLanes == 0 && kRegisters == 5 && kImpulseLength - 1 == 2 * kLanes + 4);

// Lanes 8 - R .. 15 - R of (before, at): at R samples later, with before's last R first.
template <int R>
[[gnu::always_inline]] inline void Later(F8& out, const F8& before, const F8& at) {
    out = __builtin_shufflevector(before, at, 8 - R, 9 - R, 10 - R, 11 - R, 12 - R, 13 - R, 14 - R, 15 - R);
}
template <int R>
[[gnu::always_inline]] inline void Later(F4Pair& out, const F4Pair& before, const F4Pair& at) {
    if constexpr (R <= 4) {
        out = {__builtin_shufflevector(before.hi, at.lo, 4 - R, 5 - R, 6 - R, 7 - R),
               __builtin_shufflevector(at.lo, at.hi, 4 - R, 5 - R, 6 - R, 7 - R)};
    } else {
        out = {__builtin_shufflevector(before.lo, before.hi, 8 - R, 9 - R, 10 - R, 11 - R),
               __builtin_shufflevector(before.hi, at.lo, 8 - R, 9 - R, 10 - R, 11 - R)};
    }
}

// Lanes 0..3 of updated, 4..7 of v.
[[gnu::always_inline, maybe_unused]] inline void TakeLow(F8& v, const F8& updated) {
    v = __builtin_shufflevector(updated, v, 0, 1, 2, 3, 12, 13, 14, 15);
}
[[gnu::always_inline]] inline void TakeLow(F4Pair& v, const F4Pair& updated) { v.lo = updated.lo; }

// The pitch search's filtered candidate, with the target and h[0..23] beside it; V the eight lanes.
template <class V>
struct PitchCandidate {
    V y[kRegisters];
    V t[kRegisters];
    V h[3];

    // The next lag's candidate: one sample later, h e added to samples 0..19.
    [[gnu::always_inline]] void Advance(float next) {
        V nv;
        Splat(nv, next);
        // Lane 0 of each register from lane 7 of the one before; the new first sample is 0 + h[0] e.
        for (int k = kRegisters - 1; k > 0; --k) Later<1>(y[k], y[k - 1], y[k]);
        Later<1>(y[0], V{}, y[0]);
        y[0] += h[0] * nv;
        y[1] += h[1] * nv;
        // Samples 16..19 only: the later ones keep their values bit for bit.
        TakeLow(y[2], y[2] + h[2] * nv);
    }
};

struct LagChoice {
    int lag = 0;
    float c = 0.0f;
    float g = 1.0f;

    template <class V>
    [[gnu::always_inline]] void Consider(int candidate, const V& cs, const V& gs) {
        float cc, gg;
        Sum8Pair(cs, gs, cc, gg);
        // One branch, seldom taken: the sign of a lag's correlation is a poor guess.
        if ((cc > 0.0f) & (cc * cc * g > c * c * gg)) {
            lag = candidate;
            c = cc;
            g = gg;
        }
    }
};

// Register k of a lag-L candidate repeated: y[n] + y[n - L] where n >= L, y[n] before (the added
// zeros change no sum).
template <int L, int K, class V>
[[gnu::always_inline]] inline void AddRepeated(const PitchCandidate<V>& y, V& cs, V& gs) {
    constexpr int q = L / kLanes;
    V z = y.y[K], earlier;
    if constexpr (K == q) {
        Later<L % kLanes>(earlier, V{}, y.y[0]);
        z += earlier;
    } else if constexpr (K > q) {
        Later<L % kLanes>(earlier, y.y[K - q - 1], y.y[K - q]);
        z += earlier;
    }
    cs += y.t[K] * z;
    gs += z * z;
}

template <int L, class V, int... K>
[[gnu::always_inline]] inline void AddRepeatedRegisters(const PitchCandidate<V>& y, V& cs, V& gs,
                                                        std::integer_sequence<int, K...>) {
    (AddRepeated<L, K>(y, cs, gs), ...);
}

// The lags shorter than a subframe, each with its own shifts.
template <int L, class V>
[[gnu::always_inline]] inline void ShortLag(PitchCandidate<V>& y, const float* e, LagChoice& best) {
    V cs{}, gs{};
    AddRepeatedRegisters<L>(y, cs, gs, std::make_integer_sequence<int, kRegisters>{});
    best.Consider(L, cs, gs);
    y.Advance(e[-(L + 1)]);
}

template <class V, int... I>
[[gnu::always_inline]] inline void ShortLags(PitchCandidate<V>& y, const float* e, LagChoice& best,
                                             std::integer_sequence<int, I...>) {
    (ShortLag<kMinLag + I>(y, e, best), ...);
}

// The lag search of ExcitationSearch::SearchPitchLag with the eight lanes in V; e[-1] the newest
// excitation sample.
template <class V>
[[gnu::always_inline]] inline int PitchLag(const float* t, const PitchImpulse& impulse, const float* e) {
    // h at hPadded[kImpulseLength - 2 + i], zeros around it.
    alignas(32) float hPadded[kPaddedImpulse] = {};
    float* h = hPadded + kImpulseLength - 2;
    std::copy(impulse.begin(), impulse.end(), h);

    // The filtered candidate of lag L, in five eight-lane registers. The next lag's is this one
    // shifted one sample later with h e(-L-1) added to its first 20 samples; held in registers, the
    // shift costs no store and reload per lag.
    PitchCandidate<V> y;
    // The first lag's sample n sums e(j - 20) h[n - j] over j in ascending order, eight samples at
    // once, over the j that reach h[0..20] in some lane; the products of h's zero padding add
    // nothing, as a sum that starts at +0 never is -0.
    for (int k = 0; k < kRegisters; ++k) {
        V sum{}, hs, ej;
        const int last = std::min(kLanes * k + kLanes - 1, kMinLag - 1);
        for (int j = std::max(0, kLanes * k - (kImpulseLength - 1)); j <= last; ++j) {
            Load8(hs, h + kLanes * k - j);
            Splat(ej, e[j - kMinLag]);
            sum += hs * ej;
        }
        y.y[k] = sum;
        Load8(y.t[k], t + kLanes * k);
    }
    for (int k = 0; k < 3; ++k) Load8(y.h[k], h + kLanes * k);

    LagChoice best;
    ShortLags(y, e, best, std::make_integer_sequence<int, N - kMinLag>{});
    for (int lag = N; lag <= kMaxLag; ++lag) {
        V cs{}, gs{};
        for (int k = 0; k < kRegisters; ++k) {
            cs += y.t[k] * y.y[k];
            gs += y.y[k] * y.y[k];
        }
        best.Consider(lag, cs, gs);
        if (lag < kMaxLag) y.Advance(e[-(lag + 1)]);
    }
    return best.lag;
}
} // namespace

QD_WIDE_LANES int ExcitationSearch::SearchPitchLag(const float* t, const PitchImpulse& impulse) const {
    const float* e = history_.data() + kExcitationHistory;
    return QD_LANES(PitchLag, t, impulse, e);
}

} // namespace qdcodec
