// Frame geometry and the 27-entry parameter list shared by encoder, packer and decoder.
#pragma once

#include <array>
#include <cstdint>

namespace qdcodec {

constexpr int kFrameBytes = 20;
constexpr int kFrameSamples = 160;   // 20 ms at 8000 Hz
constexpr int kSubframeSamples = 40; // 5 ms
constexpr int kSubframes = 4;
constexpr int kDecodeBlock = 12; // frames per decoder call, as the encoder program passes them
constexpr int kLpcOrder = 10;
constexpr int kParamCount = 27;
constexpr int kMinLag = 20;
constexpr int kMaxLag = 146;
constexpr int kLagIndexOffset = 19; // lag = index + 19, index 0 = no pitch
constexpr int kBasisVectors = 7;
constexpr int kCodewords = 128;
constexpr int kGainRows = 256;
constexpr int kGainTerms = 9;

// Parameter list in coding order: energy, k1..k10, then per subframe lag, code 1, code 2, gain.
using CodecParams = std::array<uint16_t, kParamCount>;

constexpr int kParamEnergy = 0;
constexpr int kParamK1 = 1;
constexpr int ParamLag(int s) { return 11 + 4 * s; }
constexpr int ParamCode1(int s) { return 12 + 4 * s; }
constexpr int ParamCode2(int s) { return 13 + 4 * s; }
constexpr int ParamGain(int s) { return 14 + 4 * s; }

} // namespace qdcodec
