// "Int3": the geometry of version-3 files, whose data is never reordered.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"
#include "qdclip/Interleaver.h"

class CInterleaver3 : public CInterleaver {
public:
    ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) override;
    ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) override;
    ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                           const std::uint8_t* rowFlags) override;
    int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                             const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                             const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                             std::uint16_t ringRows, std::uint16_t rowBytes) override;

private:
    std::uint16_t m_unitBytes = 0;
    std::uint16_t m_units = 0;
    std::uint32_t m_blockBytes = 0;
};
