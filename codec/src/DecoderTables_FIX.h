// The decoder's integer tables, all derived from the encoder's quantiser tables and the trained
// excitation tables (DeriveDecoderTables), and built into the library as constant data.
#pragma once

#include <cstdint>

#include "CodecParams.h"
#include "QuantTables.h"

namespace qdcodec {

constexpr int kSqrtTableSize = 4096;

struct DecoderTables {
    int16_t energy_Q12[63];                       // levels at even positions
    int16_t reflection_Q12[10][kMaxQuantEntries]; // k1..k10, levels at even positions
    int16_t codebook_Q13[2][kCodewords][kSubframeSamples];
    int32_t codeScale[2][kCodewords]; // 4096 / sqrt(codeword energy)
    int16_t gainMantissa[kGainRows][kGainTerms];
    int16_t gainExponent[kGainRows][kGainTerms];
    uint16_t sqrt_Q10[kSqrtTableSize]; // floor(sqrt(i) * 1024)
};

// The library's tables (generated at build time).
extern const DecoderTables kDecoderTables;

} // namespace qdcodec
