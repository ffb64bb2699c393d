// The byte stream over a file of the system, by its numbered descriptor.
#pragma once

#include <cstdint>
#include <memory>

#include "qdclip/ByteStream.h"
#include "qdclip/ClipError.h"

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

// A new file stream with no file, or null when memory runs out.
CByteStream* NewFileStream();
// A new file stream that owns descriptor; null when memory runs out or descriptor is negative (a
// descriptor given is closed then).
CByteStream* NewFileStreamOn(int descriptor);
