// Integer linear-prediction arithmetic of the decoder (Q12 coefficients).
#pragma once

#include <array>
#include <cstdint>

#include "CodecParams.h"

namespace qdcodec {

using LpcVectorQ12 = std::array<int32_t, kLpcOrder>;

// Saturation of a wide intermediate to 32 and 16 bits.
constexpr int32_t Saturate32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}
constexpr int16_t Saturate16(int64_t v) {
    return v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : static_cast<int16_t>(v);
}

// I: k_Q12[10]. O: a_Q12[10] (recursion kept in Q16).
void StepUpQ12(const LpcVectorQ12& k_Q12, LpcVectorQ12& a_Q12);

// I: c_Q12[10]. O: k_Q12[10], valid only when stable. Result 1 when unstable (some k at or above
// 1.0 or below -1.0), else 0; all ten orders are always worked through.
int StepDownQ12(const LpcVectorQ12& c_Q12, LpcVectorQ12& k_Q12);

// Result about sqrt(x) * 4096 for x >= 0 (x below 2^40), from the floor(sqrt(i) * 1024) table.
int64_t SqrtQ(int64_t x, const uint16_t* sqrt_Q10);

// Result e * sqrt(prod(1 - k_i^2)) in the units of e.
int32_t ResidualEnergyQ(int32_t e, const LpcVectorQ12& k_Q12, const uint16_t* sqrt_Q10);

} // namespace qdcodec
