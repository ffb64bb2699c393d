// How 16-bit PCM at the source rate becomes what the device took: 8 kHz audio resampled to the device's
// rate (11025, 22050 or 44100 Hz), samples narrowed to 8 bits, both, or neither.
#pragma once

#include <cstdint>

#include "player/PlayFormat.h"

struct CPlayConversion {
    bool resample = false;
    bool narrow = false;
    std::uint32_t bytes = 0;     // size of the converted data
    std::uint32_t workBytes = 0; // room the conversion needs, 16-bit intermediate included

    bool Converts() const { return resample || narrow; }
};

// For bytes (even) of 16-bit PCM. Data that cannot be converted (an 8 kHz source on a device rate the
// resampler does not make, or more than limit bytes of work) are planned to go as they are.
CPlayConversion PlanConversion(std::uint32_t bytes, int sourceRate, const CPlayFormat& format, std::uint32_t limit);

// Converts the 16-bit samples of data as planned into work (plan.workBytes bytes, 2-byte aligned); the
// plan.bytes converted bytes start at work. Resampling goes in frames of 160 samples; a last, shorter frame
// is padded with silence and gives only its share of the output.
void ConvertSamples(const void* data, std::uint32_t bytes, const CPlayConversion& plan, const CPlayFormat& format,
                    std::int16_t* work);

// One 16-bit sample as an unsigned 8-bit one.
inline std::uint8_t NarrowSample(std::int16_t s) { return static_cast<std::uint8_t>(s / 256 + 128); }
