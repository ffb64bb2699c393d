// "Int4": the block interleaver of version-4 files, over the shared engine.
#include <cstring>
#include <new>

#include "InterleaveEngine.h"
#include "qdclip/Interleaver4.h"

CInterleaver4::~CInterleaver4() {
    delete[] m_blockBuffer;
    delete[] m_rowFlagBuffer;
    // Only an instance that attached releases a reference, which keeps the shared count balanced.
    if (m_attached) InterleaveEngine::Detach();
}

ClipError CInterleaver4::GetGeometry(std::uint32_t* blockBytes, std::uint16_t* unitBytes, std::uint16_t* units) {
    if (!m_attached) {
        // The first call takes this object's single engine reference; later calls reuse it.
        if (InterleaveEngine::Attach(nullptr, nullptr) != 0) {
            *blockBytes = 0;
            return static_cast<ClipError>(-1);
        }
        m_attached = true;
    }
    *blockBytes = InterleaveEngine::kBlockBytes;
    // Each call replaces both buffers. If either allocation fails, the call reports
    // CLIPERR_NOMEMORY, and DeinterleaveWithLoss later refuses rows that wrap.
    delete[] m_blockBuffer;
    delete[] m_rowFlagBuffer;
    m_blockBuffer = new (std::nothrow) std::uint8_t[InterleaveEngine::kBlockBytes];
    m_rowFlagBuffer = new (std::nothrow) std::uint8_t[InterleaveEngine::kRows];
    if (m_blockBuffer == nullptr || m_rowFlagBuffer == nullptr) return CLIPERR_NOMEMORY;
    *unitBytes = InterleaveEngine::kRowBytes;
    *units = InterleaveEngine::kRows;
    return CLIPERR_NONE;
}

ClipError CInterleaver4::Interleave(const std::uint8_t* src, std::uint8_t* dst) {
    return static_cast<ClipError>(InterleaveEngine::Interleave(src, dst));
}

ClipError CInterleaver4::Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst,
                                      std::uint16_t* outLength, const std::uint8_t* rowFlags) {
    return static_cast<ClipError>(InterleaveEngine::Deinterleave(src, length, dst, outLength, rowFlags));
}

int CInterleaver4::DeinterleaveWithLoss(std::uint32_t /*frameBytes*/, std::uint32_t* missingRows,
                                        std::uint32_t startRow, const std::uint8_t* ring, std::uint8_t* out,
                                        std::uint32_t* total, const std::uint8_t* rowFlags,
                                        const std::uint16_t* /*rowValues*/, std::uint16_t rows, std::uint16_t ringRows,
                                        std::uint16_t rowBytes) {
    *total = 0;
    *missingRows = 0;
    // The rows must fit one block and its row flags.
    if (ringRows == 0 || rows > InterleaveEngine::kRows ||
        std::uint32_t{rows} * rowBytes > InterleaveEngine::kBlockBytes)
        return 1;
    const std::uint32_t r0 = startRow % ringRows;
    // Fits 16 bits because of the check above. A length under one block makes the engine return 0
    // with nothing produced.
    const std::uint16_t length = static_cast<std::uint16_t>(rows * rowBytes);
    std::uint16_t produced = 0;
    int result;
    // Rows that stop short of the ring's end are read in place. Otherwise they are gathered with
    // their flags: for r0 10, rows 4 and ringRows 12, that is rows 10, 11, 0 and 1.
    if (r0 + rows < ringRows) {
        result = InterleaveEngine::Deinterleave(ring + r0 * rowBytes, length, out, &produced, rowFlags + r0);
    } else {
        if (m_blockBuffer == nullptr || m_rowFlagBuffer == nullptr) return 1;
        for (std::uint32_t i = 0; i < rows; ++i) {
            const std::uint32_t row = (r0 + i) % ringRows;
            std::memcpy(m_blockBuffer + i * rowBytes, ring + row * rowBytes, rowBytes);
            m_rowFlagBuffer[i] = rowFlags[row];
        }
        result = InterleaveEngine::Deinterleave(m_blockBuffer, length, out, &produced, m_rowFlagBuffer);
    }
    std::uint32_t missing = 0;
    // The caller's flags give the missing count; the engine's result only says whether a block
    // failed.
    for (std::uint32_t i = 0; i < rows; ++i)
        if (rowFlags[(r0 + i) % ringRows] == 0) ++missing;
    *missingRows = missing;
    *total = produced;
    // Fails when the engine failed or every row was missing; *total holds the bytes produced.
    return (result == -1 || missing == rows) ? 1 : 0;
}
