// "Int4": a 72-cell block permutation with concealment of missing rows.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"
#include "qdclip/Interleaver.h"

class CInterleaver4 : public CInterleaver {
public:
    CInterleaver4() = default;
    ~CInterleaver4() override;

    ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) override;
    ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) override;
    ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                           const std::uint8_t* rowFlags) override;
    int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                             const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                             const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                             std::uint16_t ringRows, std::uint16_t rowBytes) override;

private:
    std::uint8_t* m_blockBuffer = nullptr;
    std::uint8_t* m_rowFlagBuffer = nullptr;
    bool m_attached = false;
};
