// The frame interleaver of a clip file: what puts its stored blocks in playing order and back.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"

// Reorders the data of a clip in blocks: a block is `units` units (rows) of `unitBytes` bytes, stored in
// the interleaver's order and played in their own. GetGeometry comes first: an interleaver may need it
// before its other calls work. Buffers are the caller's; source and destination do not overlap.
// A row flag is 1 for a row that arrived and 0 for one that was lost.
class CInterleaver {
public:
    CInterleaver() = default;
    CInterleaver(const CInterleaver&) = delete;
    CInterleaver& operator=(const CInterleaver&) = delete;
    virtual ~CInterleaver() = default;

    // The bytes of a stored block, the bytes of a unit and the units of a block.
    virtual ClipError GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) = 0;
    // One block from playing order (src) to stored order (dst).
    virtual ClipError Interleave(const std::uint8_t* src, std::uint8_t* dst) = 0;
    // The whole blocks in length bytes of src put back in playing order in dst; *outLength is the bytes
    // they make, 0 when length is less than a block (bytes past the last whole block are left). rowFlags
    // has one flag per row of a block and serves every block; null: every row arrived. Lost rows are
    // made up from the rows around them.
    virtual ClipError Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst,
                                   std::uint16_t* outLength, const std::uint8_t* rowFlags) = 0;
    // Rebuilds rows rows of playing-order data in out from a ring of ringRows received rows of rowBytes
    // each, taking them from startRow on (wrapping) with their flags in rowFlags (one per ring row);
    // lost ones are made up. *missingRows counts the lost rows; *total is the interleaver's measure of
    // what was made (see each). frameBytes and rowValues (one per ring row) serve the interleavers that
    // use them.
    // Returns 0, or 1 when the rows could not be recovered.
    virtual int DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                     const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                     const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                                     std::uint16_t ringRows, std::uint16_t rowBytes) = 0;
};

// A new interleaver (the caller deletes it) for "Int3" or "Int4" (exact, case-sensitive), *error 0;
// null with *error CLIPERR_NOINTERLEAVER for any other id or null, CLIPERR_NOMEMORY without memory.
CInterleaver* CreateInterleaver(const char* id, std::uint16_t* error);
