// "Int3": the geometry of version-3 files, whose data is never reordered.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"
#include "qdclip/Interleaver.h"

// Version-3 data is stored in playing order: this interleaver gives the block geometry, and rebuilds
// received rows where some were lost (DeinterleaveWithLoss).
class CInterleaver3 : public CInterleaver {
public:
    // 2880-byte blocks of 12 units of 240 bytes; never fails.
    ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) override;
    // CLIPERR_UNSUPPORTED: nothing is reordered.
    ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) override;
    // CLIPERR_UNSUPPORTED, *outLength untouched.
    ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                           const std::uint8_t* rowFlags) override;
    // For each row i and each m below rows, frameBytes bytes go from the ring at source * rowBytes +
    // m * frameBytes to out at i * frameBytes + m * rowBytes; the source is row i, or for a lost row the
    // nearest that arrived in the order i+1, i-2, i+2, i-3, i+3, ... (never the row just before).
    // *total sums rowValues of the sources. 1 when a lost row finds none or ringRows is 0; 0 for no rows.
    int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                             const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                             const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                             std::uint16_t ringRows, std::uint16_t rowBytes) override;

private:
    std::uint16_t m_unitBytes = 0;
    std::uint16_t m_units = 0;
    std::uint32_t m_blockBytes = 0;
};
