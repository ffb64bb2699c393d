// The byte stream under a clip file: every read and write of a clip goes through one.
// Offsets and positions are 64-bit, so that a clip at the format's own 32-bit limits
// (a data length up to 4 GiB - 1 after its header) can be reached; transfers stay 32-bit.
#pragma once

#include <cstdint>

#include "qdclip/ClipError.h"

// Open flags, in the values callers store and pass around.
inline constexpr std::uint16_t QD_O_RDONLY = 0x0000;
inline constexpr std::uint16_t QD_O_RDWR = 0x0002;
inline constexpr std::uint16_t QD_O_CREAT = 0x0100;
inline constexpr std::uint16_t QD_O_TRUNC = 0x0200;
inline constexpr std::uint16_t QD_O_BINARY = 0x8000;

// Permission bits of Create.
inline constexpr std::uint16_t QD_S_IREAD = 0x0100;
inline constexpr std::uint16_t QD_S_IWRITE = 0x0080;

// Seek origins.
inline constexpr std::uint16_t QD_SEEK_SET = 0;
inline constexpr std::uint16_t QD_SEEK_CUR = 1;
inline constexpr std::uint16_t QD_SEEK_END = 2;

// A seekable stream of bytes that a clip is read from and written to. Positions count bytes from the
// start. A call that fails gives CLIPERR_IO (CLIPERR_OPEN for Create and Open) or -1.
class CByteStream {
public:
    CByteStream() = default;
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;
    virtual ~CByteStream() = default;

    // A code a stream may keep of its last failure; the library's streams keep none (0).
    virtual std::uint16_t GetError() { return m_lastError; }
    // Creates name, or empties it, and opens it read-write with permission (QD_S_* bits); a file the
    // stream had is closed first.
    virtual ClipError Create(const char* name, std::uint16_t permission) = 0;
    // Opens name with flags (QD_O_*); a file the stream had is closed first.
    virtual ClipError Open(const char* name, std::uint16_t flags) = 0;
    // Closes the file after handing it what the stream still holds of earlier writes.
    virtual ClipError Close() = 0;
    // To offset bytes from origin (QD_SEEK_*). A failed seek (CLIPERR_IO) leaves the position where it was.
    virtual ClipError Seek(std::int64_t offset, std::uint16_t origin) = 0;
    // The position, -1 on failure.
    virtual std::int64_t Tell() = 0;
    // Up to count bytes into buffer: the bytes read (0 at the end), or -1.
    virtual std::int32_t Read(void* buffer, std::uint32_t count) = 0;
    // The bytes taken (count, or fewer when the file takes fewer), or -1.
    virtual std::int32_t Write(const void* buffer, std::uint32_t count) = 0;
    // Seek(0, QD_SEEK_SET).
    virtual ClipError Rewind() = 0;
    // Two spare entries of the stream interface that nothing calls; they stay so that a stream written
    // against the interface keeps its entries in place, and they do nothing.
    virtual std::int32_t HookA(std::uint32_t) { return 0; }
    virtual std::int32_t HookB(std::uint32_t) { return 0; }
    // The stream's handle, for callers that hold handles of 16 bits: a file stream's descriptor, cut to them.
    virtual std::uint16_t GetHandle() = 0;
    // Hands what the stream still holds of earlier writes to the file: 0, or CLIPERR_IO when it could not
    // be written.
    virtual ClipError Flush() { return CLIPERR_NONE; }
    // The bytes of earlier writes that the stream took but could not put in the file whole (each such write
    // counts as a whole), since the last call; 0 for a stream that writes at once.
    virtual std::uint32_t TakeLostBytes() { return 0; }
    // The descriptor of the open file, -1 when the stream has none (not open, or not a file).
    virtual int GetDescriptor() { return -1; }

protected:
    std::uint16_t m_lastError = 0;
};
