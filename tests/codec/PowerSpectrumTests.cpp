// The one power spectrum of the measures: the FFT against the DFT's definition, on a frame with energy
// in every bin.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "PowerSpectrum.h"

namespace {

using qdcodec::kSpectrumBins;
using qdcodec::kSpectrumFrame;

TEST(PowerSpectrum, MatchesTheDftOfAWindowedNoiseFrame) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 3000.0);
    std::vector<double> frame(kSpectrumFrame);
    // Windowed noise puts energy in every bin, so no bin passes on the absolute tolerance alone.
    for (int n = 0; n < kSpectrumFrame; ++n) frame[n] = noise(rng) * qdcodec::HannWindow()[n];
    std::vector<double> power(kSpectrumBins);
    qdcodec::PowerSpectrum(frame.data(), power.data());
    for (int k = 0; k < kSpectrumBins; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < kSpectrumFrame; ++n)
            sum += frame[n] * std::polar(1.0, -2.0 * M_PI * k * n / kSpectrumFrame);
        EXPECT_NEAR(power[k], std::norm(sum), 1e-9 * std::norm(sum) + 1e-3) << "bin " << k;
    }
}

TEST(PowerSpectrum, HannWindowIsPeriodic) {
    const auto& w = qdcodec::HannWindow();
    EXPECT_DOUBLE_EQ(w[0], 0.0);
    // A periodic Hann window peaks at N/2 and satisfies w[n] = w[N − n], not w[N − 1 − n].
    EXPECT_DOUBLE_EQ(w[kSpectrumFrame / 2], 1.0);
    for (int n = 1; n < kSpectrumFrame; ++n) EXPECT_NEAR(w[n], w[kSpectrumFrame - n], 1e-15) << n;
}

} // namespace
