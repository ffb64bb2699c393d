// The ".snd" header of an AU source file (always read as 8-bit mu-law).
#pragma once

#include <cstdint>

#include "plat/mmio.h"

enum class AuParse {
    NotAu,       // no ".snd" magic
    WrongLength, // the header is cut short, or its data offset or data end lies past the end of the file
    Recognised,
};

struct AuHeader {
    std::int32_t dataStart = 0;
    std::int32_t dataEnd = 0;
    std::uint32_t sampleRate = 0;
    std::int16_t channels = 0; // low byte of the field, as a signed byte
};

// All numbers big-endian: magic, data offset, data size, encoding (not examined), rate, channels.
AuParse ParseAuHeader(plat::HMMIO file, std::int64_t fileLength, AuHeader& header);
