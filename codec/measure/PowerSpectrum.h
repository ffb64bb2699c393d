// Power spectra of 32 ms frames (256 samples at 8000 Hz), for the log-spectral distance and the
// perceptual measure.
#pragma once

#include <array>

namespace qdcodec {

constexpr int kSpectrumFrame = 256;
constexpr int kSpectrumBins = kSpectrumFrame / 2 + 1;

// The periodic Hann window of one frame.
const std::array<double, kSpectrumFrame>& HannWindow();

// |X[k]|^2 for k = 0 to kSpectrumFrame / 2 of the DFT of frame[0 .. kSpectrumFrame - 1], by a radix-2 FFT.
void PowerSpectrum(const double* frame, double* power);

} // namespace qdcodec
