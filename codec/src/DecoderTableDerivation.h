// Derivation of the decoder's integer tables from the float tables: energy and reflection entries
// times 4096 and codewords times 8192, truncated; code scales 4096 / sqrt(energy), truncated; gain
// terms as a mantissa of 512..1023 in magnitude and its exponent; floor(sqrt(i) * 1024).
// Used by the build-time table writer and by the table trainer, never by the decoder at run time.
#pragma once

#include <string>

#include "DecoderTables_FIX.h"
#include "ExcitationTables.h"

namespace qdcodec {

void DeriveDecoderTables(const ExcitationTables& tables, DecoderTables& out);

// The mantissa and exponent of one gain term: 512 <= |trunc(v * 2^exponent)| <= 1023.
void SplitGainTerm(float v, int16_t& mantissa, int16_t& exponent);

// C++ source defining kDecoderTables; the first comment names `generator`.
std::string WriteDecoderTablesSource(const DecoderTables& tables, const std::string& generator);

} // namespace qdcodec
