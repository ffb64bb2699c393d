// "Int3": the geometry of version-3 files; their data is never reordered.
#include <cstring>
#include <new>

#include "qdclip/ClipFormat.h"
#include "qdclip/Interleaver3.h"
#include "qdclip/Interleaver4.h"

CInterleaver* CreateInterleaver(const char* id, std::uint16_t* error) {
    *error = CLIPERR_NONE;
    CInterleaver* made = nullptr;
    // Ids are matched exactly. An unknown or null id gives CLIPERR_NOINTERLEAVER and no object; a
    // failed allocation gives CLIPERR_NOMEMORY.
    if (id != nullptr && std::strcmp(id, kInterleaver4Id) == 0) {
        made = new (std::nothrow) CInterleaver4();
    } else if (id != nullptr && std::strcmp(id, kInterleaver3Id) == 0) {
        made = new (std::nothrow) CInterleaver3();
    } else {
        *error = CLIPERR_NOINTERLEAVER;
        return nullptr;
    }
    if (made == nullptr) *error = CLIPERR_NOMEMORY;
    return made;
}

ClipError CInterleaver3::GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) {
    // The geometry is fixed: 12 units of 240 bytes make the 2880-byte block.
    m_unitBytes = 240;
    m_units = 12;
    m_blockBytes = 2880;
    *blockBytes = m_blockBytes;
    *unitBytes = m_unitBytes;
    *units = m_units;
    return CLIPERR_NONE;
}

// Version-3 data goes through DeinterleaveWithLoss, so the block calls are refused.
ClipError CInterleaver3::Interleave(const std::uint8_t*, std::uint8_t*) { return CLIPERR_UNSUPPORTED; }

ClipError CInterleaver3::Deinterleave(const std::uint8_t*, std::uint16_t, std::uint8_t*, std::uint16_t*,
                                      const std::uint8_t*) {
    return CLIPERR_UNSUPPORTED;
}

int CInterleaver3::DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                        const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                        const std::uint8_t* rowFlags, const std::uint16_t* rowValues,
                                        std::uint16_t rows, std::uint16_t ringRows, std::uint16_t rowBytes) {
    *total = 0;
    *missingRows = 0;
    if (rows == 0) return 0;
    // Rows with an empty ring have nowhere to come from, so this fails with 1, while zero rows
    // succeed.
    if (ringRows == 0) return 1;
    const auto ringRow = [&](std::int64_t position) {
        // For startRow 10 and ringRows 12, position 3 maps to ring row 1.
        return static_cast<std::uint32_t>((startRow + position) % ringRows);
    };
    for (std::int64_t i = 0; i < rows; ++i) {
        std::uint32_t source = ringRow(i);
        if (rowFlags[source] == 0) {
            ++*missingRows;
            // Substitutes in order i+1, i-2, i+2, i-3, i+3, ...: never the row just before.
            bool found = false;
            for (std::int64_t c = 0; c < rows && !found; ++c) {
                // Candidates outside 0..rows-1 are skipped, and at most rows candidates are tried.
                const std::int64_t p = c == 0 ? i + 1 : (c % 2 == 1 ? i - (c + 3) / 2 : i + (c + 2) / 2);
                if (p < 0 || p >= rows) continue;
                if (rowFlags[ringRow(p)] != 0) {
                    source = ringRow(p);
                    found = true;
                }
            }
            // If no flagged row is within reach, the whole call fails; *total and out keep what
            // the earlier rows added.
            if (!found) return 1;
        }
        *total += rowValues[source];
        // Copies rows pieces of frameBytes each. Piece m is read m frames into the ring from the
        // source row and written m rows into output frame i.
        for (std::uint32_t m = 0; m < rows; ++m)
            std::memcpy(out + i * frameBytes + m * rowBytes, ring + source * rowBytes + m * frameBytes, frameBytes);
    }
    return 0;
}
