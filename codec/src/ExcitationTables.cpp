/*
 * Forms a codeword's vector: each of the seven basis vectors is added where its bit is set and
 * subtracted where it is clear.
 */
#include "ExcitationTables.h"

namespace qdcodec {

void CodewordVector(const float basis[kBasisVectors][kSubframeSamples], int codeword, float* out) {
    for (int n = 0; n < kSubframeSamples; ++n) {
        float sum = 0.0f;
        for (int j = 0; j < kBasisVectors; ++j) {
            sum += (codeword >> j & 1) ? basis[j][n] : -basis[j][n];
        }
        out[n] = sum;
    }
}

} // namespace qdcodec
