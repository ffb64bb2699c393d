/*
 * Plans and carries out the conversion of 16-bit mono PCM for the wave-out device. PlanConversion
 * looks at the byte count, the source rate and the device format, then chooses resampling,
 * narrowing to 8 bits, both, or passing the data unchanged, and sizes the output and the work
 * buffer. ConvertSamples then fills the caller's work buffer as the plan says. Both functions look
 * up the output per frame from the format's rate, so ConvertSamples must get the format the plan
 * was made with.
 */
#include "player/PlayConversion.h"

#include <algorithm>
#include <cstring>

#include "qdclip/ResampleFrom8k.h"

namespace {

constexpr std::uint32_t kFrameSamples = 160;

// Samples the resampler makes of one 160-sample frame, 0 for a rate it does not make.
std::uint32_t OutputPerFrame(std::uint32_t rate) {
    // Each count is the 160-sample frame scaled by rate/8000 and rounded down: 160 * 11025 / 8000
    // = 220.5 gives 220.
    switch (rate) {
    case 11025:
        return 220;
    case 22050:
        return 440;
    case 44100:
        return 880;
    default:
        return 0;
    }
}

} // namespace

CPlayConversion PlanConversion(std::uint32_t bytes, int sourceRate, const CPlayFormat& format, std::uint32_t limit) {
    CPlayConversion plan;
    plan.bytes = bytes;
    const std::uint32_t samples = bytes / 2;
    if (samples == 0) return plan;
    const bool resample = sourceRate == 8000 && format.GetRate() != 8000;
    const bool narrow = format.GetBits() == 8;
    std::uint32_t outSamples = samples;
    if (resample) {
        const std::uint32_t perFrame = OutputPerFrame(format.GetRate());
        if (perFrame == 0) return plan;
        // Full frames give perFrame each, and a partial frame gives its share: 400 samples to
        // 22050 Hz make 2 * 440 + 80 * 440 / 160 = 1100.
        outSamples = samples / kFrameSamples * perFrame + samples % kFrameSamples * perFrame / kFrameSamples;
    }
    if (!resample && !narrow) return plan;
    // Resampling needs a 16-bit intermediate of 2 bytes per output sample even when it is narrowed
    // afterwards; narrowing alone works in one byte per sample.
    const std::uint32_t work = resample ? outSamples * 2 : outSamples;
    // Too much work leaves the plan with no flags and the original byte count, so the data go
    // unconverted.
    if (work > limit) return plan;
    plan.resample = resample;
    plan.narrow = narrow;
    plan.workBytes = work;
    plan.bytes = narrow ? outSamples : outSamples * 2;
    return plan;
}

void ConvertSamples(const void* data, std::uint32_t bytes, const CPlayConversion& plan, const CPlayFormat& format,
                    std::int16_t* work) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    const std::uint32_t samples = bytes / 2;
    if (plan.resample) {
        const std::uint32_t perFrame = OutputPerFrame(format.GetRate());
        std::int16_t frame[kFrameSamples];
        std::int16_t out[880];
        std::uint32_t written = 0;
        // Each frame is zero-padded to 160 samples before resampling, so a short last frame is
        // resampled as a whole frame.
        for (std::uint32_t first = 0; first < samples; first += kFrameSamples) {
            const std::uint32_t n = std::min(kFrameSamples, samples - first);
            std::memset(frame, 0, sizeof frame);
            std::memcpy(frame, in + 2 * first, 2 * n);
            std::uint16_t made = 0;
            // A failed frame gives no output and is dropped rather than stopping the loop.
            if (ResampleFrom8k(kFrameSamples, frame, format.GetRate(), &made, out) != 0) made = 0;
            // A short last frame keeps only its share: 80 samples at 22050 Hz keep 80 * 440 / 160
            // = 220 of the 440 made.
            const std::uint32_t keep = std::min<std::uint32_t>(made, n * perFrame / kFrameSamples);
            std::memcpy(work + written, out, 2 * keep);
            written += keep;
        }
        if (plan.narrow) {
            auto* narrowed = reinterpret_cast<std::uint8_t*>(work);
            // Narrowing happens in place: byte i is written only after sample i, at byte 2i, has
            // been read, so no unread sample is overwritten.
            for (std::uint32_t i = 0; i < written; ++i) narrowed[i] = NarrowSample(work[i]);
        }
        return;
    }
    if (plan.narrow) {
        auto* narrowed = reinterpret_cast<std::uint8_t*>(work);
        for (std::uint32_t i = 0; i < samples; ++i) {
            std::int16_t s;
            std::memcpy(&s, in + 2 * i, 2);
            narrowed[i] = NarrowSample(s);
        }
    }
}
