// Playback resampler: one 160-sample frame of 8 kHz 16-bit audio raised to 11025, 22050 or 44100 Hz
// (220, 440 or 880 samples; played 0.23 % fast, since the true ratio is 11000 : 11025).
#pragma once

#include <cstdint>

// Returns -1 when count is not 160 (nothing happens); 0 otherwise. An output rate other than the three
// writes nothing: not the output, not the count, not the history.
// Successive calls carry successive frames of one stream: the sample history is process-wide.
std::int32_t ResampleFrom8k(std::uint16_t count, const std::int16_t* input, std::uint32_t outputRate,
                            std::uint16_t* outputCount, std::int16_t* output);

// Clears the history, for tests that must not depend on what ran before them. The program never calls it.
void ResetResampleHistory();
