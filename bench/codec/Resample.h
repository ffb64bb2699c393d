// Speech at another sample rate, through libspeexdsp's resampler at its best quality.
#pragma once

#include <cstdint>
#include <vector>

namespace qdbench {

// `input` at inRate Hz resampled to outNumerator / outDenominator Hz, lined up with the input (the
// filter's delay taken out) and round(n x out / in) samples long.
std::vector<int16_t> Resample(const std::vector<int16_t>& input, uint32_t inRate, uint32_t outNumerator,
                              uint32_t outDenominator = 1);

} // namespace qdbench
