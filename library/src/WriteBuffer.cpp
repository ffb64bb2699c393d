#include "WriteBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void CWriteBuffer::Append(const void* data, std::uint32_t count) {
    if (count == 0) return;
    std::memcpy(m_bytes + m_length, data, count);
    m_length += count;
    m_ends.push_back(m_length);
}

CWriteBuffer::Outcome CWriteBuffer::WriteTo(int fd) {
    Outcome outcome;
    std::uint32_t done = 0;
    while (done < m_length) {
        const ssize_t n = ::write(fd, m_bytes + done, m_length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing and names no error would be tried for ever.
            outcome.error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::uint32_t>(n);
    }
    if (outcome.error != 0) {
        // The writes that ended within what the file took are there whole; the rest are lost.
        const auto whole = std::upper_bound(m_ends.begin(), m_ends.end(), done);
        outcome.lost = m_length - (whole == m_ends.begin() ? 0 : *(whole - 1));
    }
    m_length = 0;
    m_ends.clear();
    return outcome;
}
