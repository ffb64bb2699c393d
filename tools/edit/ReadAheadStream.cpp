/*
 * Wraps another byte stream in a 1 MiB read buffer. A read is served from the buffer while the
 * logical position m_position lies in [m_bufferStart, m_bufferStart + m_bufferLength). Otherwise
 * Sync seeks the inner stream to m_position, and the buffer is refilled or bypassed. A seek from
 * the start or from the current position only moves m_position, so jumping about inside the buffer
 * costs no system call. A seek from the end, a write, Create, Open and Close drop the buffer.
 * m_innerPosition records where the inner stream stands, so Sync can skip a needless seek; -1
 * means not known.
 */
#include "edit/ReadAheadStream.h"

#include <algorithm>
#include <cstring>
#include <new>

// The inner stream is owned from the start, so either allocation failure deletes it.
CByteStream* CReadAheadStream::Wrap(CByteStream* inner) {
    std::unique_ptr<CByteStream> owned(inner);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBufferBytes]);
    if (!buffer) return nullptr;
    CReadAheadStream* stream = new (std::nothrow) CReadAheadStream(owned.get(), buffer.get());
    if (stream == nullptr) return nullptr;
    owned.release();
    buffer.release();
    // Where the inner stream stands; when that is unknown, the first read seeks.
    const std::int64_t position = inner->Tell();
    // A negative Tell is taken as offset 0, with the inner position unknown (-1). This makes Sync
    // seek on the first transfer.
    stream->m_position = stream->m_bufferStart = position < 0 ? 0 : position;
    stream->m_innerPosition = position < 0 ? -1 : position;
    return stream;
}

ClipError CReadAheadStream::Sync() {
    Drop();
    // The seek is skipped when the inner stream already stands at the logical position.
    if (m_innerPosition == m_position) return CLIPERR_NONE;
    if (const ClipError e = m_inner->Seek(m_position, QD_SEEK_SET)) {
        m_innerPosition = -1; // unknown: the next transfer seeks again
        return e;
    }
    m_innerPosition = m_position;
    return CLIPERR_NONE;
}

ClipError CReadAheadStream::Create(const char* name, std::uint16_t permission) {
    m_position = m_innerPosition = 0;
    Drop();
    return m_inner->Create(name, permission);
}

ClipError CReadAheadStream::Open(const char* name, std::uint16_t flags) {
    m_position = m_innerPosition = 0;
    Drop();
    return m_inner->Open(name, flags);
}

ClipError CReadAheadStream::Close() {
    Drop();
    return m_inner->Close();
}

// Only the inner stream knows the file's length, so a seek from the end goes through to it and
// reads back where it landed.
ClipError CReadAheadStream::Seek(std::int64_t offset, std::uint16_t origin) {
    if (origin == QD_SEEK_END) {
        Drop();
        m_innerPosition = -1;
        if (const ClipError e = m_inner->Seek(offset, origin)) return e;
        const std::int64_t position = m_inner->Tell();
        if (position < 0) return CLIPERR_IO;
        m_position = m_innerPosition = m_bufferStart = position;
        return CLIPERR_NONE;
    }
    const std::int64_t base = origin == QD_SEEK_CUR ? m_position : 0;
    // A result below 0, or past INT64_MAX, is refused. For example, a seek from the start by -1
    // gives CLIPERR_IO.
    if (offset < -base || offset > INT64_MAX - base) return CLIPERR_IO;
    m_position = base + offset; // the buffer stays valid for a seek inside it
    return CLIPERR_NONE;
}

// The count is capped at INT32_MAX so that the result fits the signed return. After a partial
// transfer, a later error gives the bytes already copied, not -1.
std::int32_t CReadAheadStream::Read(void* buffer, std::uint32_t count) {
    if (count > INT32_MAX) count = INT32_MAX;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::int64_t end = m_bufferStart + m_bufferLength;
        if (m_position >= m_bufferStart && m_position < end) {
            const auto take = static_cast<std::uint32_t>(std::min<std::int64_t>(end - m_position, count - done));
            std::memcpy(out + done, m_buffer.get() + (m_position - m_bufferStart), take);
            done += take;
            m_position += take;
            continue;
        }
        if (Sync() != CLIPERR_NONE) return done != 0 ? static_cast<std::int32_t>(done) : -1;
        // A request of at least half the buffer (512 KiB) is read straight into the caller's
        // memory in one inner read. The loop then stops even if that read was short.
        if (count - done >= kBufferBytes / 2) {
            // A large read goes straight to the caller.
            const std::int32_t n = m_inner->Read(out + done, count - done);
            if (n < 0) return done != 0 ? static_cast<std::int32_t>(done) : -1;
            m_innerPosition += n;
            m_position += n;
            done += static_cast<std::uint32_t>(n);
            Drop();
            break;
        }
        const std::int32_t n = m_inner->Read(m_buffer.get(), kBufferBytes);
        if (n < 0) return done != 0 ? static_cast<std::int32_t>(done) : -1;
        m_innerPosition += n;
        // The buffer can start at m_position because Sync just put the inner stream there.
        m_bufferStart = m_position;
        m_bufferLength = static_cast<std::uint32_t>(n);
        if (n == 0) break; // the end of the file
    }
    return static_cast<std::int32_t>(done);
}

// Sync drops the buffer first, so a later read cannot return bytes from before this write. Only
// the bytes actually written move the position.
std::int32_t CReadAheadStream::Write(const void* buffer, std::uint32_t count) {
    if (Sync() != CLIPERR_NONE) return -1;
    const std::int32_t n = m_inner->Write(buffer, count);
    if (n > 0) m_position = m_innerPosition = m_position + n;
    return n;
}
