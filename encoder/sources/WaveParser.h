// The RIFF WAVE header of a source file: its "fmt " fields and where its "data" chunk lies.
#pragma once

#include <cstdint>

#include "plat/mmio.h"

enum class WaveParse {
    NotWave,     // no RIFF WAVE form with a complete "fmt " chunk and a "data" chunk
    WrongLength, // the data chunk runs past the end of the file
    NotPcm,      // format tag neither 1 (PCM) nor 2
    Recognised,
};

struct WaveHeader {
    std::uint16_t formatTag = 0;
    std::int16_t channels = 0; // low byte of the field, as a signed byte
    std::uint32_t sampleRate = 0;
    std::int16_t bits = 0; // low byte of the field, as a signed byte
    std::int32_t dataStart = 0;
    std::int32_t dataEnd = 0;
};

// All numbers little-endian. fileLength: the file's length in bytes.
WaveParse ParseWaveHeader(plat::HMMIO file, std::int64_t fileLength, WaveHeader& header);
