// The ".snd" header of an AU source file: 8-bit mu-law or 16-bit linear PCM samples.
#pragma once

#include <cstdint>
#include <string>

#include "plat/mmio.h"

enum class AuParse {
    NotAu,           // no ".snd" magic
    WrongLength,     // the header is cut short, or its data offset or data end lies past the end of the file
    TooLong,         // the data runs past what a 32-bit position reaches
    UnknownEncoding, // samples in an encoding other than the two below
    Recognised,
};

// The encodings a source reads.
inline constexpr std::uint32_t kAuMuLaw8 = 1;
inline constexpr std::uint32_t kAuLinear16 = 3; // big-endian

struct AuHeader {
    std::int32_t dataStart = 0;
    std::int32_t dataEnd = 0;
    std::uint32_t encoding = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
};

// What the samples of an encoding are, in words ("8-bit A-law"); "encoding N" for one without a name.
std::string AuEncodingName(std::uint32_t encoding);

// All numbers big-endian: magic, data offset, data size, encoding, rate, channels. The lengths are checked
// before the encoding.
AuParse ParseAuHeader(plat::HMMIO file, std::int64_t fileLength, AuHeader& header);
