// The frame interleaver of a clip file: what puts its stored blocks in playing order and back.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"

class CInterleaver {
public:
    CInterleaver() = default;
    CInterleaver(const CInterleaver&) = delete;
    CInterleaver& operator=(const CInterleaver&) = delete;
    virtual ~CInterleaver() = default;

    virtual ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) = 0;
    virtual ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) = 0;
    virtual ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst,
                                   std::uint16_t* outLength, const std::uint8_t* rowFlags) = 0;
    // Returns 0, or 1 when the rows could not be recovered.
    virtual int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                     const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                     const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                                     std::uint16_t ringRows, std::uint16_t rowBytes) = 0;
};

// "Int3" or "Int4" (exact, case-sensitive); null with *error 17 for any other id, 2 without memory.
CInterleaver* CreateInterleaver(const char* id, std::uint16_t* error);
