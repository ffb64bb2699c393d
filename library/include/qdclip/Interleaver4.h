// "Int4": a 72-cell block permutation with concealment of missing rows.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"
#include "qdclip/Interleaver.h"

// Blocks of 2736 bytes, 12 rows of 228 bytes, each row six 38-byte cells: the 72 cells are stored in a
// fixed permutation. The permutation tables are shared by the process: the first GetGeometry of any
// instance makes them, and they go with the last instance that took them. A cell lost with its row is
// copied from the nearest run of valid cells and marked concealed (bit 0 of each of its fields cleared).
class CInterleaver4 : public CInterleaver {
public:
    CInterleaver4() = default;
    // Frees the buffers and gives up the shared tables.
    ~CInterleaver4() override;

    // Takes the shared tables (once) and makes the buffers that DeinterleaveWithLoss needs for a ring
    // that wraps. CLIPERR_END with *blockBytes 0 when the tables cannot be made; CLIPERR_NOMEMORY with
    // only *blockBytes set when the buffers cannot be.
    ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) override;
    // 0, or CLIPERR_END without the shared tables.
    ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) override;
    // CLIPERR_END without the shared tables, or for a block that lost more than half its cells;
    // *outLength then counts the bytes of the blocks before it.
    ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                           const std::uint8_t* rowFlags) override;
    // The rows must make one block: *total is the bytes made (0 unless rows * rowBytes is a whole block).
    // frameBytes and rowValues are not used. 1 when ringRows is 0, the rows do not fit a block, rows that
    // reach the ring's end find no buffers (no GetGeometry yet), the block cannot be recovered or every
    // row was lost.
    int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                             const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                             const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                             std::uint16_t ringRows, std::uint16_t rowBytes) override;

private:
    std::uint8_t* m_blockBuffer = nullptr;
    std::uint8_t* m_rowFlagBuffer = nullptr;
    bool m_attached = false;
};
