// The eight lanes of the excitation searches: partial sums and vectors side by side, in the form of
// each processor's vector unit, and the builds of a search for the vector units.
#pragma once

#include <cstdint>
#include <cstring>

#include "CodecParams.h"

namespace qdcodec {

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
    for (int n = 0; n < kSubframeSamples; n += kLanes) {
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
    for (int n = 0; n < kSubframeSamples; n += kLanes) {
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

} // namespace qdcodec
