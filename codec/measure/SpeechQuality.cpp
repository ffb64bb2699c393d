/*
 * Measures decoded speech against a reference aligned by a sample delay, using segmental SNR and
 * log-spectral distance over frames loud enough to count. Decoded samples past the end count as
 * zero in both measures. The file also draws a repeatable per-frame loss pattern and produces the
 * high-passed input that the coder encodes.
 */
#include "SpeechQuality.h"

#include <algorithm>
#include <cmath>

#include "HighPassFilter_FLP.h"
#include "PowerSpectrum.h"

namespace qdcodec {

SegmentalSnrResult SegmentalSnr(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int delay) {
    constexpr size_t kSegment = 160;
    constexpr double kMinMeanSquare = 100.0 * 100.0;
    SegmentalSnrResult result;
    // A trailing part shorter than 160 samples is not scored.
    for (size_t start = 0; start + kSegment <= reference.size(); start += kSegment) {
        double signal = 0.0, noise = 0.0;
        for (size_t n = start; n < start + kSegment; ++n) {
            const double s = reference[n];
            const size_t d = n + static_cast<size_t>(delay);
            const double y = d < decoded.size() ? decoded[d] : 0.0;
            signal += s * s;
            noise += (s - y) * (s - y);
        }
        if (signal / kSegment < kMinMeanSquare) continue;
        // A segment with no error takes the 35 dB ceiling. For example, signal energy 100 times
        // the noise energy gives 20 dB.
        const double db = noise > 0.0 ? 10.0 * std::log10(signal / noise) : 35.0;
        result.sumDb += std::clamp(db, -10.0, 35.0);
        ++result.segments;
    }
    return result;
}

SegmentalSnrResult LogSpectralDistance(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                       int delay) {
    constexpr double kMinMeanSquare = 100.0 * 100.0;
    constexpr double kFloor = 1e-5; // -50 dB
    constexpr int kLsdFrame = kSpectrumFrame;
    constexpr int kLsdHop = 128;
    const auto& window = HannWindow();
    SegmentalSnrResult result;
    double r[kLsdFrame], d[kLsdFrame], pr[kSpectrumBins], pd[kSpectrumBins];
    // Frames overlap by half. A 1000-sample reference gives frames starting at 0, 128, ..., 640,
    // six in all, if each is loud enough.
    for (size_t start = 0; start + kLsdFrame <= reference.size(); start += kLsdHop) {
        double energy = 0.0;
        for (int n = 0; n < kLsdFrame; ++n) {
            const size_t i = start + static_cast<size_t>(n);
            const size_t j = i + static_cast<size_t>(delay);
            // The level test uses the unwindowed reference, while the spectra use windowed
            // samples.
            energy += static_cast<double>(reference[i]) * reference[i];
            r[n] = reference[i] * window[n];
            d[n] = (j < decoded.size() ? decoded[j] : 0.0) * window[n];
        }
        if (energy / kLsdFrame < kMinMeanSquare) continue;
        PowerSpectrum(r, pr);
        PowerSpectrum(d, pd);
        double mean = 0.0;
        for (int k = 1; k < kLsdFrame / 2; ++k) mean += pr[k];
        // The floor is relative to this frame's mean reference bin power. A bin far below the
        // rest, in either signal, therefore compares as the floor rather than as a huge dB figure.
        const double floor = kFloor * mean / (kLsdFrame / 2 - 1);
        double sum = 0.0;
        for (int k = 1; k < kLsdFrame / 2; ++k) {
            const double diff = 10.0 * std::log10(std::max(pr[k], floor) / std::max(pd[k], floor));
            sum += diff * diff;
        }
        result.sumDb += std::sqrt(sum / (kLsdFrame / 2 - 1));
        ++result.segments;
    }
    return result;
}

std::vector<bool> FrameLosses(int frames, size_t file, int rateIndex, unsigned seed, double rate) {
    uint64_t state = (seed * 1000003ull + file) * 31ull + static_cast<uint64_t>(rateIndex) + 1;
    // A negative frame count gives an empty pattern.
    std::vector<bool> lost(static_cast<size_t>(std::max(frames, 0)));
    for (size_t i = 0; i < lost.size(); ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits of the state divided by 2^53 give a value in [0, 1). Rate 0 then loses
        // no frame and rate 1 loses every frame.
        lost[i] = static_cast<double>(state >> 11) / 9007199254740992.0 < rate;
    }
    return lost;
}

std::vector<int16_t> HighPassReference(const std::vector<int16_t>& input) {
    HighPassFilter filter;
    std::vector<int16_t> out(input.size());
    for (size_t n = 0; n < input.size(); ++n) {
        float v = input[n];
        filter.Process(&v, 1);
        // The value is clamped to the 16-bit range before rounding, so the cast cannot overflow.
        out[n] = static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
    }
    return out;
}

} // namespace qdcodec
