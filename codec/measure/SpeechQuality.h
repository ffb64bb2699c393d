// Objective quality of decoded speech against its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qdcodec {

// The coder's delay at 8000 Hz: one sample of prefilter and 65 of analysis look-ahead.
constexpr int kCodecDelay8k = 66;

// A figure in dB averaged over segments (also the log-spectral distance's frames).
struct SegmentalSnrResult {
    double sumDb = 0.0; // sum of the per-segment figures
    int segments = 0;   // segments counted
    double Mean() const { return segments ? sumDb / segments : 0.0; }
};

// Segmental SNR over 160-sample segments of `reference`, compared with decoded[n + delay]. Segments
// whose reference level is below -50 dBFS (RMS 100) are skipped; each figure is held within
// -10..35 dB.
SegmentalSnrResult SegmentalSnr(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                int delay = kCodecDelay8k);

// Mean log-spectral distance in dB over 256-sample Hann frames (hop 128) of `reference` whose level
// reaches -50 dBFS, compared with decoded[n + delay]: the RMS over bins 1 to 127 (31 Hz to 3.97 kHz at
// 8000 Hz) of the difference of the two power spectra in dB, each floored 50 dB below the
// reference frame's mean bin power. Phase plays no part.
SegmentalSnrResult LogSpectralDistance(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                       int delay = kCodecDelay8k);

// The frames lost in the measurements: each of `frames` with probability `rate`, drawn from a
// generator seeded by `seed`, the file's index and the loss rate's index, so that every codec and
// every run loses the same frames of a file.
std::vector<bool> FrameLosses(int frames, size_t file, int rateIndex, unsigned seed, double rate);

// The input as the coder sees it: through the encoder's fixed high-pass filter, whose phase alone
// keeps a waveform comparison with the raw input near 0 dB for typical speech.
std::vector<int16_t> HighPassReference(const std::vector<int16_t>& input);

} // namespace qdcodec
