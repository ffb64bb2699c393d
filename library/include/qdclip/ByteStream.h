// Byte streams under a clip file: the abstract stream, the file stream over the
// runtime's numbered file handles, and an in-memory stream for tests and fuzzing.
// Offsets and positions are 64-bit, so that a clip at the format's own 32-bit limits
// (a data length up to 4 GiB - 1 after its header) can be reached; transfers stay 32-bit.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

class CByteStream {
public:
    CByteStream() = default;
    CByteStream(const CByteStream&) = delete;
    CByteStream& operator=(const CByteStream&) = delete;
    virtual ~CByteStream() = default;

    virtual std::uint16_t GetError() { return m_lastError; }
    virtual ClipError Create(const char* name, std::uint16_t permission) = 0;
    virtual ClipError Open(const char* name, std::uint16_t flags) = 0;
    virtual ClipError Close() = 0;
    // A failed seek (11) leaves the position where it was.
    virtual ClipError Seek(std::int64_t offset, std::uint16_t origin) = 0;
    // The position, -1 on failure.
    virtual std::int64_t Tell() = 0;
    virtual std::int32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::uint32_t count) = 0;
    virtual ClipError Rewind() = 0;
    // Two spare entries of the stream interface that nothing calls; they stay so that a stream written
    // against the interface keeps its entries in place, and they do nothing.
    virtual std::int32_t HookA(std::uint32_t) { return 0; }
    virtual std::int32_t HookB(std::uint32_t) { return 0; }
    virtual std::uint16_t GetHandle() = 0;
    // Hands what the stream still holds of earlier writes to the file: 0, or 11 when it could not be written.
    virtual ClipError Flush() { return CLIPERR_NONE; }
    // The bytes of earlier writes that the stream took but could not put in the file whole (each such write
    // counts as a whole), since the last call; 0 for a stream that writes at once.
    virtual std::uint32_t TakeLostBytes() { return 0; }
    // The descriptor of the open file, -1 when the stream has none (not open, or not a file).
    virtual int GetDescriptor() { return -1; }

protected:
    std::uint16_t m_lastError = 0;
};

class CWriteBuffer;

// Writes to a writable file are gathered into blocks (CWriteBuffer) that reach the file when a block is full
// and before every seek, read, flush, handle query and close. A block the file did not take fails the call
// that wrote it out; the writes it lost are counted (TakeLostBytes) and the file goes on where it stands.
class CFileStream : public CByteStream {
public:
    static constexpr std::int32_t kNoFile = -1000;

    CFileStream();
    ~CFileStream() override;

    ClipError Create(const char* name, std::uint16_t permission) override;
    // Only a regular file opens; anything else fails at once, without waiting on a FIFO or a device.
    ClipError Open(const char* name, std::uint16_t flags) override;
    ClipError Close() override;
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override;
    std::int64_t Tell() override;
    std::int32_t Read(void* buffer, std::uint32_t count) override;
    std::int32_t Write(const void* buffer, std::uint32_t count) override;
    ClipError Rewind() override;
    std::uint16_t GetHandle() override;
    ClipError Flush() override;
    std::uint32_t TakeLostBytes() override;
    int GetDescriptor() override;

    // Takes a descriptor that is already open (closing the file the stream has, if any): the stream reads
    // and writes it, and closes it, as a file of its own. A negative descriptor: 14, no file.
    ClipError Adopt(int descriptor);

    // The runtime's error number after the last failed call, 0 after one that succeeded.
    std::uint16_t GetErrorNumber() const { return m_errorNumber; }

private:
    bool HasFile() const { return m_handle >= 0; }
    // A read or write of the runtime, retried when a signal interrupts it.
    template <typename Buffer, typename Call>
    std::int32_t Transfer(Buffer buffer, std::uint32_t count, Call call);
    // The gathering buffer of the open file, made at its first write; null when it cannot be made.
    CWriteBuffer* WriteBuffer();

    std::int32_t m_handle = kNoFile;
    std::uint16_t m_errorNumber = 0;
    std::unique_ptr<CWriteBuffer> m_pending;
    std::uint32_t m_lostBytes = 0;
};

// A stream over bytes in memory: always "open"; writes grow it. Open and Create refuse.
class CMemoryStream : public CByteStream {
public:
    CMemoryStream() = default;
    CMemoryStream(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}

    ClipError Create(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Open(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Close() override { return CLIPERR_NONE; }
    // Any position from 0 up may be sought; reads there give 0, writes fill the gap with zeros.
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override;
    std::int64_t Tell() override { return static_cast<std::int64_t>(m_position); }
    std::int32_t Read(void* buffer, std::uint32_t count) override;
    std::int32_t Write(const void* buffer, std::uint32_t count) override;
    ClipError Rewind() override { return Seek(0, QD_SEEK_SET); }
    std::uint16_t GetHandle() override { return 0xFFFF; }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// A new file stream with no file, or null when memory runs out.
CByteStream* NewFileStream();
// A new file stream that owns descriptor; null when memory runs out or descriptor is negative (a
// descriptor given is closed then).
CByteStream* NewFileStreamOn(int descriptor);
