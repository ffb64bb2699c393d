/*
 * Computes the periodic Hann window once and the power spectrum of one 256-sample frame by an
 * in-place radix-2 FFT. PowerSpectrum applies no window itself; the callers shown multiply the
 * frame by HannWindow first.
 */
#include "PowerSpectrum.h"

#include <cmath>
#include <complex>

namespace qdcodec {

const std::array<double, kSpectrumFrame>& HannWindow() {
    static const std::array<double, kSpectrumFrame> window = [] {
        std::array<double, kSpectrumFrame> w{};
        // Dividing by kSpectrumFrame rather than kSpectrumFrame - 1 makes the window periodic:
        // w[0] is 0 and w[128] is 1.
        for (int n = 0; n < kSpectrumFrame; ++n) w[n] = 0.5 - 0.5 * std::cos(2.0 * M_PI * n / kSpectrumFrame);
        return w;
    }();
    return window;
}

void PowerSpectrum(const double* frame, double* power) {
    std::complex<double> x[kSpectrumFrame];
    for (int n = 0, r = 0; n < kSpectrumFrame; ++n) {
        x[r] = frame[n]; // bit-reversed order
        // r counts in bit-reversed order. Bits are toggled from the top down until one turns on,
        // so for 8 points r runs 0, 4, 2, 6, 1, 5, 3, 7.
        for (int bit = kSpectrumFrame >> 1; (r ^= bit) < bit; bit >>= 1) {}
    }
    for (int len = 2; len <= kSpectrumFrame; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / len);
        for (int start = 0; start < kSpectrumFrame; start += len) {
            std::complex<double> w = 1.0;
            for (int k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> a = x[start + k], b = w * x[start + k + len / 2];
                x[start + k] = a + b;
                x[start + k + len / 2] = a - b;
            }
        }
    }
    for (int k = 0; k < kSpectrumBins; ++k) power[k] = std::norm(x[k]);
}

} // namespace qdcodec
