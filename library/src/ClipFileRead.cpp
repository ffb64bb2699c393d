// Handing out coded data in playing order through the block buffer.
#include <algorithm>
#include <cstring>

#include "qdclip/ClipFile.h"

// Copies what is left in the block, no more than m_unitBytes when that is nonzero and no more than
// cap when cap is nonzero, and advances the block position. Example: 1000 left, unit 384 and cap
// 100 give 100.
std::uint32_t CClipFile::TakeFromBlock(std::uint8_t* buffer, std::uint32_t cap) {
    std::uint32_t take = m_bytesLeftInBlock;
    if (m_unitBytes != 0) take = std::min<std::uint32_t>(take, m_unitBytes);
    if (cap != 0) take = std::min(take, cap);
    std::memcpy(buffer, m_blockBuffer + m_blockReadOffset, take);
    m_blockReadOffset += take;
    m_bytesLeftInBlock -= take;
    return take;
}

// count is the cap going in and the bytes copied coming out. tenths is the time at the end of what
// has been handed out, from the bytes consumed: the data length less what remains in the file and
// in the block.
ClipError CClipFile::ReadFrameTimed(std::uint8_t* buffer, std::uint32_t& count, std::uint32_t& tenths) {
    if (m_bytesLeftInBlock == 0) {
        const ClipError e = ReadNextBlock(0);
        if (e != CLIPERR_NONE || m_bytesLeftInBlock == 0) {
            count = 0;
            tenths = m_duration;
            return e != CLIPERR_NONE ? e : CLIPERR_END;
        }
    }
    count = TakeFromBlock(buffer, count);
    tenths = BytesToTime(m_dataLength - m_dataRemaining - m_bytesLeftInBlock, m_bytesPerMinute);
    return CLIPERR_NONE;
}

// The block buffer is drained first and refilled while m_blockCounter is positive; otherwise up to
// one unit comes straight from the file and fromFile becomes 1.
ClipError CClipFile::ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile) {
    if (m_bytesLeftInBlock != 0) {
        count = TakeFromBlock(buffer, 0);
        fromFile = 0;
        return CLIPERR_NONE;
    }
    if (m_blockCounter > 0) {
        if (const ClipError e = ReadNextBlock(0)) return e;
        // An empty refill returns success with count untouched.
        if (m_bytesLeftInBlock == 0) return CLIPERR_NONE;
        count = TakeFromBlock(buffer, 0);
        fromFile = 0;
        return CLIPERR_NONE;
    }
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int32_t n = m_stream->Read(buffer, std::min<std::uint32_t>(m_unitBytes, m_dataRemaining));
    if (n < 0) {
        m_dataRemaining = 0;
        return CLIPERR_IO;
    }
    m_dataRemaining -= static_cast<std::uint32_t>(n);
    count = static_cast<std::uint32_t>(n);
    fromFile = 1;
    return CLIPERR_NONE;
}
