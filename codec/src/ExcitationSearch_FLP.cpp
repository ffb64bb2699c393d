#include "ExcitationSearch_FLP.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;
constexpr float kStartGainScore = -50.0f;
constexpr int kLanes = 8; // partial sums and side-by-side vectors, for the vector units

// Eight lanes: one vector where the processor has eight-lane units, and there alone: elsewhere g++
// takes its shuffles and lane-wise selections apart lane by lane on the stack, so the searches
// hold them there as two halves of four (F4Pair). The lanes round alike in every form, so every
// build of a search gives the same frames.
typedef float F8 __attribute__((vector_size(32)));
typedef float F4 __attribute__((vector_size(16))); // also the four subframes of a frame
typedef int32_t I8 __attribute__((vector_size(32)));
typedef int32_t I4 __attribute__((vector_size(16)));

template <class H>
struct Halves {
    H lo, hi;

    Halves& operator+=(const Halves& v) {
        lo += v.lo;
        hi += v.hi;
        return *this;
    }
    Halves& operator-=(const Halves& v) {
        lo -= v.lo;
        hi -= v.hi;
        return *this;
    }
    friend Halves operator+(Halves u, const Halves& v) { return u += v; }
    friend Halves operator*(const Halves& u, const Halves& v) { return {u.lo * v.lo, u.hi * v.hi}; }
    auto operator[](int i) const { return i < 4 ? lo[i] : hi[i - 4]; }
};
using F4Pair = Halves<F4>;
using I4Pair = Halves<I4>;

// Eight-lane values pass by reference only: passed by value their calling convention would
// depend on the build. The F8 forms go unused in the builds without clones.
[[gnu::always_inline, maybe_unused]] inline void Load8(F8& v, const float* p) { std::memcpy(&v, p, sizeof v); }
[[gnu::always_inline]] inline void Load8(F4Pair& v, const float* p) {
    std::memcpy(&v.lo, p, sizeof v.lo);
    std::memcpy(&v.hi, p + 4, sizeof v.hi);
}
[[gnu::always_inline, maybe_unused]] inline void Store8(float* p, const F8& v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline void Store8(float* p, const F4Pair& v) {
    std::memcpy(p, &v.lo, sizeof v.lo);
    std::memcpy(p + 4, &v.hi, sizeof v.hi);
}
[[gnu::always_inline, maybe_unused]] inline void Splat(F8& v, float x) { v = F8{} + x; }
[[gnu::always_inline]] inline void Splat(F4Pair& v, float x) { v.lo = v.hi = F4{} + x; }
[[gnu::always_inline, maybe_unused]] inline void Splat(I8& v, int32_t x) { v = I8{} + x; }
[[gnu::always_inline]] inline void Splat(I4Pair& v, int32_t x) { v.lo = v.hi = I4{} + x; }

// The eight partial sums added in a fixed order.
template <class V>
[[gnu::always_inline]] inline float Sum8(const V& v) {
    const float s0 = v[0] + v[4], s1 = v[1] + v[5], s2 = v[2] + v[6], s3 = v[3] + v[7];
    return (s0 + s2) + (s1 + s3);
}

// The eight partial sums of two vectors added as Sum8 adds them, both at once.
[[gnu::always_inline, maybe_unused]] inline void Sum8Pair(const F8& u, const F8& v, float& su, float& sv) {
    const F8 halves = __builtin_shufflevector(u, v, 0, 1, 2, 3, 8, 9, 10, 11) +
                      __builtin_shufflevector(u, v, 4, 5, 6, 7, 12, 13, 14, 15); // s0..s3 of u, of v
    const F8 pairs = halves + __builtin_shufflevector(halves, halves, 2, 3, 2, 3, 6, 7, 6, 7);
    const F8 sums = pairs + __builtin_shufflevector(pairs, pairs, 1, 1, 1, 1, 5, 5, 5, 5);
    su = sums[0];
    sv = sums[4];
}
[[gnu::always_inline]] inline void Sum8Pair(const F4Pair& u, const F4Pair& v, float& su, float& sv) {
    const F4 hu = u.lo + u.hi, hv = v.lo + v.hi; // s0..s3 of u, of v
    const F4 pairs = __builtin_shufflevector(hu, hv, 0, 1, 4, 5) + __builtin_shufflevector(hu, hv, 2, 3, 6, 7);
    su = pairs[0] + pairs[1];
    sv = pairs[2] + pairs[3];
}

// Sum of 40 products in eight running partial sums (single precision), so that it vectorises.
template <class V>
[[gnu::always_inline]] inline float Dot(const float* x, const float* y) {
    V sum{}, a, b;
    for (int n = 0; n < N; n += kLanes) {
        Load8(a, x + n);
        Load8(b, y + n);
        sum += a * b;
    }
    return Sum8(sum);
}

// Dot(x, y) and Dot(u, v), their sums reduced together.
template <class V>
[[gnu::always_inline]] inline void DotPair(const float* x, const float* y, const float* u, const float* v, float& xy,
                                           float& uv) {
    V s1{}, s2{}, a, b;
    for (int n = 0; n < N; n += kLanes) {
        Load8(a, x + n);
        Load8(b, y + n);
        s1 += a * b;
        Load8(a, u + n);
        Load8(b, v + n);
        s2 += a * b;
    }
    Sum8Pair(s1, s2, xy, uv);
}

// The hot searches are built for several vector units (AVX-512, eight-lane units, the baseline),
// and the loader picks the one the processor runs; the codec's sources are built without fused
// multiply-adds, so every build rounds alike. The subframe search and everything it calls are
// built alike: baseline code called from eight-lane code runs slowly on the registers' stale
// upper halves. Clang does not resolve clones of member functions, so its builds (the fuzz
// targets) take the baseline. To compare the frames of each build on one processor,
// QD_LANE_CLONES names the builds made (e.g. "avx2", "default") and QD_BASELINE_LANES makes the
// baseline alone.
#ifndef QD_LANE_CLONES
#define QD_LANE_CLONES "arch=x86-64-v4", "avx2", "default"
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) &&               \
    !defined(QD_BASELINE_LANES)
#define QD_WIDE_LANES [[gnu::target_clones(QD_LANE_CLONES)]]
#define QD_EIGHT_LANE_CLONES
#else
#define QD_WIDE_LANES
#endif

// F<V>(...) with V the form of the eight lanes for the processor: F8 with eight-lane units, F4Pair
// without. A clone's code cannot tell which clone it is, so it asks the processor as the loader
// did; a clone list without "avx2" would leave AVX2 processors the baseline clone with F8.
#if defined(QD_EIGHT_LANE_CLONES)
#define QD_LANES(F, ...) (__builtin_cpu_supports("avx2") ? F<F8>(__VA_ARGS__) : F<F4Pair>(__VA_ARGS__))
#elif defined(__AVX__)
#define QD_LANES(F, ...) F<F8>(__VA_ARGS__)
#else
#define QD_LANES(F, ...) F<F4Pair>(__VA_ARGS__)
#endif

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

// x = sum of +-v_j with the signs of codeword c.
void SignedSum(const BasisSet& v, int c, float* x) {
    for (int n = 0; n < N; ++n) x[n] = 0.0f;
    for (int j = 0; j < kBasisVectors; ++j) {
        const float sign = (c >> j & 1) ? 1.0f : -1.0f;
        for (int n = 0; n < N; ++n) x[n] += sign * v[j][n];
    }
}

template <class V>
[[gnu::always_inline]] inline void Orthogonalize(const float* u, BasisSet& q) {
    const float energy = Dot<V>(u, u);
    if (energy == 0.0f) return;
    for (Vector40& v : q) {
        const float share = Dot<V>(u, v.data()) / energy;
        for (int n = 0; n < N; ++n) v[n] -= share * u[n];
    }
}

// The row numbers beside eight lanes of scores V.
template <class V>
using RowsOf = std::conditional_t<std::is_same_v<V, F8>, I8, I4Pair>;

// Where score beats best: best = score, bestRows = rows.
template <class FV, class IV>
[[gnu::always_inline]] inline void KeepBetter(const FV& score, const IV& rows, FV& best, IV& bestRows) {
    const IV better = score > best;
    best = better ? score : best;
    bestRows = better ? rows : bestRows;
}
[[gnu::always_inline]] inline void KeepBetter(const F4Pair& score, const I4Pair& rows, F4Pair& best, I4Pair& bestRows) {
    KeepBetter(score.lo, rows.lo, best.lo, bestRows.lo);
    KeepBetter(score.hi, rows.hi, best.hi, bestRows.hi);
}

template <class V>
[[gnu::always_inline]] inline int GainTableSearch(const GainColumns& table, bool lagPresent, float gb, float g1,
                                                  float g2, const GainCorrelations& r) {
    float terms[kGainTerms] = {gb * r.tb,       g1 * r.t1,      g2 * r.t2,       gb * g1 * r.b1, gb * g2 * r.b2,
                               g1 * g2 * r.x12, gb * gb * r.bb, g1 * g1 * r.x11, g2 * g2 * r.x22};
    if (!lagPresent) terms[0] = terms[3] = terms[4] = terms[6] = 0.0f;

    // Eight rows side by side, each row's score still summed term by term. Each lane keeps the
    // first of its best rows, the lanes then give the best score's first row: the row order's first
    // best, as one row after another would.
    static_assert(kGainRows % kLanes == 0);
    V t[kGainTerms], bestScores;
    for (int i = 0; i < kGainTerms; ++i) Splat(t[i], terms[i]);
    Splat(bestScores, kStartGainScore);
    RowsOf<V> bestRows{}, rows, step;
    constexpr int32_t kFirstRows[kLanes] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::memcpy(&rows, kFirstRows, sizeof rows);
    Splat(step, kLanes);
    for (int row = 0; row < kGainRows; row += kLanes) {
        V score{}, column;
        for (int i = 0; i < kGainTerms; ++i) {
            Load8(column, &table[i][row]);
            score += t[i] * column;
        }
        KeepBetter(score, rows, bestScores, bestRows);
        rows += step;
    }
    int best = bestRows[0];
    float bestScore = bestScores[0];
    for (int j = 1; j < kLanes; ++j) {
        if (bestScores[j] > bestScore || (bestScores[j] == bestScore && bestRows[j] < best)) {
            bestScore = bestScores[j];
            best = bestRows[j];
        }
    }
    return best;
}

template <class V>
[[gnu::always_inline]] inline GainCorrelations Correlations(const float* t, const float* b, const float* x1,
                                                            const float* x2) {
    return {Dot<V>(t, b),   Dot<V>(t, x1), Dot<V>(t, x2),  Dot<V>(b, x1), Dot<V>(b, x2),
            Dot<V>(x1, x2), Dot<V>(b, b),  Dot<V>(x1, x1), Dot<V>(x2, x2)};
}

} // namespace

GainTable BuildGainTable(const float gains[kGainRows][3]) {
    GainTable table{};
    for (int r = 0; r < kGainRows; ++r) {
        const float b = gains[r][0], g1 = gains[r][1], g2 = gains[r][2];
        table[r] = {2.0f * b,        2.0f * g1, 2.0f * g2,  -2.0f * b * g1, -2.0f * b * g2,
                    -2.0f * g1 * g2, -(b * b),  -(g1 * g1), -(g2 * g2)};
    }
    return table;
}

GainColumns ColumnsOf(const GainTable& table) {
    GainColumns columns{};
    for (int r = 0; r < kGainRows; ++r) {
        for (int i = 0; i < kGainTerms; ++i) columns[i][r] = table[r][i];
    }
    return columns;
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

float GainScale(const float* v, float rs) {
    const float energy = Dot<F4Pair>(v, v); // not cloned: the form of every processor
    if (energy <= 1e-10f) return 0.0f;
    return rs / std::sqrt(energy);
}

QD_WIDE_LANES int SearchGainTable(const GainColumns& table, bool lagPresent, float gb, float g1, float g2,
                                  const GainCorrelations& r) {
    return QD_LANES(GainTableSearch, table, lagPresent, gb, g1, g2, r);
}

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

QD_WIDE_LANES int ExcitationSearch::SearchPitchLag(const float* t, const PitchImpulse& impulse) const {
    const float* e = history_.data() + kExcitationHistory;
    return QD_LANES(PitchLag, t, impulse, e);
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
    QD_LANES(FilterBases, basisLanes_, filter.aw, filtered, filtered2);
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
    const GainCorrelations corr = QD_LANES(Correlations, t, bf, x1f, x2f);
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
