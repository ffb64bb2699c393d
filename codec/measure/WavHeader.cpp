/*
 * Builds the 44-byte header of a mono 16-bit PCM WAV file in memory, field by field in
 * little-endian order. Each Put helper returns the address where the next field begins.
 */
#include "WavHeader.h"

#include <cstring>

namespace qdcodec {
namespace {

uint8_t* PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    return at + 2;
}

uint8_t* PutU32(uint8_t* at, uint32_t value) { return PutU16(PutU16(at, value & 0xFFFFu), value >> 16); }

uint8_t* PutTag(uint8_t* at, const char (&tag)[5]) {
    std::memcpy(at, tag, 4);
    return at + 4;
}

} // namespace

std::optional<WavHeaderBytes> MakeWavHeader(int sampleRate, uint64_t samples) {
    if (samples > kMaxWavSamples || sampleRate <= 0) return std::nullopt;
    // After the check above this cannot overflow 32 bits. For example, 8000 samples at 8000 Hz
    // give 16000 data bytes, a RIFF size of 16036 and a byte rate of 16000.
    const auto dataBytes = static_cast<uint32_t>(2 * samples);
    const auto rate = static_cast<uint32_t>(sampleRate);
    WavHeaderBytes header{};
    uint8_t* at = PutU32(PutTag(header.data(), "RIFF"), 36 + dataBytes);
    at = PutU32(PutTag(PutTag(at, "WAVE"), "fmt "), 16);
    at = PutU16(PutU16(at, 1), 1); // PCM, mono
    at = PutU32(PutU32(at, rate), 2 * rate);
    at = PutU16(PutU16(at, 2), 16); // block align, bits
    PutU32(PutTag(at, "data"), dataBytes);
    return header;
}

} // namespace qdcodec
