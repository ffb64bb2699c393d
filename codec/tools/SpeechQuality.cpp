/*
 * Measures how closely decoded speech follows a reference, as an SNR averaged over fixed segments,
 * and makes a high-passed copy of a reference to measure against.
 */
#include "SpeechQuality.h"

#include <algorithm>
#include <cmath>

#include "HighPassFilter_FLP.h"

namespace qdcodec {

SegmentalSnrResult SegmentalSnr(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                int delay)
{
    constexpr size_t kSegment = 160;
    constexpr double kMinMeanSquare = 100.0 * 100.0;
    SegmentalSnrResult result;
    // A trailing partial segment is never scored.
    for (size_t start = 0; start + kSegment <= reference.size(); start += kSegment) {
        double signal = 0.0, noise = 0.0;
        for (size_t n = start; n < start + kSegment; ++n) {
            const double s = reference[n];
            // The reference sample n is matched with decoded sample n + delay; decoded samples
            // past the end count as 0.
            const size_t d = n + static_cast<size_t>(delay);
            const double y = d < decoded.size() ? decoded[d] : 0.0;
            signal += s * s;
            noise += (s - y) * (s - y);
        }
        // Segments whose RMS is below 100 are skipped, so near-silence does not weigh in the
        // result.
        if (signal / kSegment < kMinMeanSquare) continue;
        // A signal-to-noise ratio of 100 gives 20 dB; identical segments take the 35 dB ceiling.
        const double db = noise > 0.0 ? 10.0 * std::log10(signal / noise) : 35.0;
        result.sumDb += std::clamp(db, -10.0, 35.0);
        ++result.segments;
    }
    return result;
}

std::vector<int16_t> HighPassReference(const std::vector<int16_t>& input)
{
    HighPassFilter filter;
    std::vector<int16_t> out(input.size());
    for (size_t n = 0; n < input.size(); ++n) {
        float v = input[n];
        // One filter serves every sample in turn, so its state carries across the whole signal.
        filter.Process(&v, 1);
        out[n] = static_cast<int16_t>(std::lrint(std::clamp(v, -32768.0f, 32767.0f)));
    }
    return out;
}

}  // namespace qdcodec
