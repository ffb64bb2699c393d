// The header of a mono 16-bit PCM WAV file, for files written as a stream: where the file cannot be
// sought back to (a pipe), its sizes go in before the samples.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qdcodec {

inline constexpr size_t kWavHeaderBytes = 44;
// The most samples a WAV file holds: its RIFF size, 36 bytes more than the samples take, is 32-bit.
inline constexpr uint64_t kMaxWavSamples = (UINT32_MAX - 36u) / 2u;

using WavHeaderBytes = std::array<uint8_t, kWavHeaderBytes>;

// The header of `samples` samples at sampleRate; none when they are more than kMaxWavSamples.
std::optional<WavHeaderBytes> MakeWavHeader(int sampleRate, uint64_t samples);

} // namespace qdcodec
