// A byte stream that reads its file ahead in large pieces, so that the many small block
// reads of a clip file being copied cost no system call each.
#pragma once

#include <cstdint>
#include <memory>

#include "qdclip/ByteStream.h"

class CReadAheadStream : public CByteStream {
public:
    static constexpr std::uint32_t kBufferBytes = 1024 * 1024;

    // Takes the stream it reads; null when memory runs out (the inner stream is then deleted).
    static CByteStream* Wrap(CByteStream* inner);

    std::uint16_t GetError() override { return m_inner->GetError(); }
    ClipError Create(const char* name, std::uint16_t permission) override;
    ClipError Open(const char* name, std::uint16_t flags) override;
    ClipError Close() override;
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override;
    std::int64_t Tell() override { return m_position; }
    std::int32_t Read(void* buffer, std::uint32_t count) override;
    std::int32_t Write(const void* buffer, std::uint32_t count) override;
    ClipError Rewind() override { return Seek(0, QD_SEEK_SET); }
    std::uint16_t GetHandle() override { return m_inner->GetHandle(); }
    ClipError Flush() override { return m_inner->Flush(); }
    std::uint32_t TakeLostBytes() override { return m_inner->TakeLostBytes(); }
    int GetDescriptor() override { return m_inner->GetDescriptor(); }

private:
    CReadAheadStream(CByteStream* inner, std::uint8_t* buffer) : m_inner(inner), m_buffer(buffer) {}
    // Brings the inner stream to the logical position; the buffer is dropped.
    ClipError Sync();
    void Drop() {
        m_bufferStart = m_position;
        m_bufferLength = 0;
    }

    std::unique_ptr<CByteStream> m_inner;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::int64_t m_position = 0;      // where the caller stands
    std::int64_t m_innerPosition = 0; // where the inner stream stands
    std::int64_t m_bufferStart = 0;   // file offset of the buffer's first byte
    std::uint32_t m_bufferLength = 0;
};
