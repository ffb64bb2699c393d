#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "qdclip/ByteStream.h"

ClipError CMemoryStream::Seek(std::int32_t offset, std::uint16_t origin) {
    std::int64_t base = 0;
    if (origin == QD_SEEK_CUR) base = static_cast<std::int64_t>(m_position);
    if (origin == QD_SEEK_END) base = static_cast<std::int64_t>(m_bytes.size());
    const std::int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return CLIPERR_IO;
    m_position = static_cast<std::size_t>(target);
    return CLIPERR_NONE;
}

std::int32_t CMemoryStream::Read(void* buffer, std::uint32_t count) {
    if (m_position >= m_bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>({count, m_bytes.size() - m_position, INT32_MAX});
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return static_cast<std::int32_t>(n);
}

std::int32_t CMemoryStream::Write(const void* buffer, std::uint32_t count) {
    const std::size_t n = std::min<std::size_t>(count, INT32_MAX);
    if (m_position + n > INT32_MAX) return -1;
    try {
        if (m_position + n > m_bytes.size()) m_bytes.resize(m_position + n);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    std::memcpy(m_bytes.data() + m_position, buffer, n);
    m_position += n;
    return static_cast<std::int32_t>(n);
}
