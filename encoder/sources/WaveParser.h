// The RIFF WAVE header of a source file: its "fmt " fields and where its "data" chunk lies.
#pragma once

#include <cstdint>

#include "plat/mmio.h"

enum class WaveParse {
    NotWave,     // no RIFF WAVE form with a complete "fmt " chunk and a "data" chunk
    WrongLength, // the data chunk runs past the end of the file
    TooLong,     // the data runs past what a 32-bit position reaches
    NotPcm,      // format tag other than 1 (PCM)
    Recognised,
};

struct WaveHeader {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bits = 0;
    std::int32_t dataStart = 0;
    std::int32_t dataEnd = 0;
};

// All numbers little-endian. fileLength: the file's length in bytes, which may exceed what the header's
// positions reach.
WaveParse ParseWaveHeader(plat::HMMIO file, std::int64_t fileLength, WaveHeader& header);
