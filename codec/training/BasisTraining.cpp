// The basis vectors: least squares on the weighted error of a pass with the chosen signs and gains
// held fixed, then normalised, and on the last solve tilted or freed of their mean.
#include "Training.h"

namespace qdcodec::training {
namespace {

constexpr int N = kSubframeSamples;
constexpr int kBookSize = kBasisVectors * N; // unknowns per codebook
constexpr double kCodewordEnergy = 0.04;     // mean codeword energy after normalisation

} // namespace

bool SolveSpd(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
        if (d <= 0.0) return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= a[i * n + k] * b[k];
        b[i] = s / a[i * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k) s -= a[k * n + i] * b[k];
        b[i] = s / a[i * n + i];
    }
    return true;
}

void NormaliseBasis(float basis[kBasisVectors][N]) {
    // The mean energy over all 128 codewords is the sum of the vectors' energies.
    double energy = 0.0;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = 0; n < N; ++n) energy += static_cast<double>(basis[j][n]) * basis[j][n];
    }
    const double scale = std::sqrt(kCodewordEnergy / energy);
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = 0; n < N; ++n) basis[j][n] = static_cast<float>(basis[j][n] * scale);
    }
}

// Tilts every basis vector towards high frequencies by 1 - mu z^-1 within its 40 samples, keeping
// the codebook's mean codeword energy. Waveform matching under the weighting filter, which
// de-emphasises the upper band, leaves the least-squares vectors short of high-frequency energy, so
// the decoded spectrum falls several dB below the input above 2 kHz; the tilt gives that energy back
// at a small cost in waveform match.
void EmphasiseBasis(float basis[kBasisVectors][N], double mu) {
    if (mu == 0.0) return;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int n = N - 1; n > 0; --n) basis[j][n] = static_cast<float>(basis[j][n] - mu * basis[j][n - 1]);
    }
    NormaliseBasis(basis);
}

// Removes each basis vector's mean, keeping the codebook's mean codeword energy. The encoder's
// target is high-passed, so the least squares leave the vectors' mean unconstrained; whatever the
// vectors carry there only adds to the low band, where the decoder's output is already too strong.
void RemoveBasisMean(float basis[kBasisVectors][N]) {
    for (int j = 0; j < kBasisVectors; ++j) {
        double mean = 0.0;
        for (int n = 0; n < N; ++n) mean += basis[j][n];
        mean /= N;
        for (int n = 0; n < N; ++n) basis[j][n] -= static_cast<float>(mean);
    }
    NormaliseBasis(basis);
}

bool SolveBasis(const PassStats& stats, int book, float basis[kBasisVectors][N]) {
    const int n = kBookSize;
    std::vector<double> m(static_cast<size_t>(n) * n, 0.0), rhs(n, 0.0);
    const std::vector<double>& w = stats.W(book);
    const std::vector<double>& v = stats.V(book);
    for (int c = 0; c < kCodewords; ++c) {
        const double* wc = &w[static_cast<size_t>(c) * N * N];
        const double* vc = &v[static_cast<size_t>(c) * N];
        for (int i = 0; i < kBasisVectors; ++i) {
            const double si = (c >> i & 1) ? 1.0 : -1.0;
            for (int a = 0; a < N; ++a) rhs[i * N + a] += si * vc[a];
            for (int j = 0; j < kBasisVectors; ++j) {
                const double sij = si * ((c >> j & 1) ? 1.0 : -1.0);
                for (int a = 0; a < N; ++a) {
                    double* row = &m[static_cast<size_t>(i * N + a) * n + j * N];
                    for (int b = 0; b < N; ++b) row[b] += sij * wc[a * N + b];
                }
            }
        }
    }
    double trace = 0.0;
    for (int i = 0; i < n; ++i) trace += m[static_cast<size_t>(i) * n + i];
    if (trace <= 0.0) return false;
    for (int i = 0; i < n; ++i) m[static_cast<size_t>(i) * n + i] += 1e-6 * trace / n;
    if (!SolveSpd(m, rhs, n)) return false;
    for (int j = 0; j < kBasisVectors; ++j) {
        for (int a = 0; a < N; ++a) basis[j][a] = static_cast<float>(rhs[j * N + a]);
    }
    NormaliseBasis(basis);
    return true;
}

} // namespace qdcodec::training
