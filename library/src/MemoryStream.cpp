/*
 * Keeps a stream in memory as a growable byte store with a position that may stand past the end.
 * Seek only moves the position, Read returns 0 there, and Write grows the store to reach the
 * position before copying. Positions are capped at kFurthest so that base plus offset never
 * overflows.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "qdclip/MemoryStream.h"

namespace {

// The furthest position a stream in memory can stand at.
constexpr std::uint64_t kFurthest = std::min<std::uint64_t>(std::numeric_limits<std::size_t>::max() / 2, INT64_MAX);

} // namespace

ClipError CMemoryStream::Seek(std::int64_t offset, std::uint16_t origin) {
    std::uint64_t base = 0;
    if (origin == QD_SEEK_CUR) base = m_position;
    if (origin == QD_SEEK_END) base = m_bytes.size();
    // A negative offset is compared as its magnitude, which avoids negating INT64_MIN; offset -5
    // from base 3 fails.
    if (offset < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(offset) > base
                   : static_cast<std::uint64_t>(offset) > kFurthest - base)
        return CLIPERR_IO;
    m_position = static_cast<std::size_t>(base + static_cast<std::uint64_t>(offset));
    return CLIPERR_NONE;
}

std::int32_t CMemoryStream::Read(void* buffer, std::uint32_t count) {
    if (m_position >= m_bytes.size()) return 0;
    // Capped at INT32_MAX so the count fits the return type.
    const std::size_t n = std::min<std::size_t>({count, m_bytes.size() - m_position, INT32_MAX});
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t CMemoryStream::Write(const void* buffer, std::uint32_t count) {
    const std::size_t n = std::min<std::size_t>(count, INT32_MAX);
    // If the end would pass kFurthest or the store cannot grow, this returns -1 and nothing is
    // written.
    if (n > kFurthest - m_position) return -1;
    try {
        if (m_position + n > m_bytes.size()) m_bytes.resize(m_position + n);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    std::memcpy(m_bytes.data() + m_position, buffer, n);
    m_position += n;
    return static_cast<std::int32_t>(n);
}
