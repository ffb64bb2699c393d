// A byte stream over bytes in memory, for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qdclip/ByteStream.h"
#include "qdclip/ClipError.h"

// A stream over bytes in memory: always "open"; writes grow it. Open and Create refuse (CLIPERR_OPEN);
// Close does nothing. It has no descriptor, and its handle is 0xFFFF.
class CMemoryStream : public CByteStream {
public:
    CMemoryStream() = default;
    // A copy of size bytes at data, read from the start.
    CMemoryStream(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}

    ClipError Create(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Open(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Close() override { return CLIPERR_NONE; }
    // Any position from 0 up may be sought; reads there give 0, writes fill the gap with zeros. Before 0,
    // or further than memory can hold: CLIPERR_IO.
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(m_position); }
    std::int32_t Read(void* buffer, std::uint32_t count) override;
    // -1 when memory runs out.
    std::int32_t Write(const void* buffer, std::uint32_t count) override;
    ClipError Rewind() override { return Seek(0, QD_SEEK_SET); }
    std::uint16_t GetHandle() override { return 0xFFFF; }

    // Everything written or given, gaps filled with zeros.
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};
