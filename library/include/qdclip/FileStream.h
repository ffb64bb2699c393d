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
// Reads and writes are retried when a signal interrupts them; one call moves at most INT32_MAX bytes.
class CFileStream : public CByteStream {
public:
    // The handle while no file is open.
    static constexpr std::int32_t kNoFile = -1000;

    CFileStream();
    // Flushes and closes the file, if any; a failure there goes unreported.
    ~CFileStream() override;

    // QD_S_IREAD and QD_S_IWRITE give read and write permission to all, less the process's umask. Only a
    // regular file is created or emptied, as Open.
    ClipError Create(const char* name, std::uint16_t permission) override;
    // Only a regular file opens; anything else fails at once, without waiting on a FIFO or a device.
    // A file that QD_O_CREAT makes is readable and writable by all, less the umask. On failure
    // (CLIPERR_OPEN) GetErrorNumber says why.
    ClipError Open(const char* name, std::uint16_t flags) override;
    // CLIPERR_IO when no file is open or the close fails; otherwise the flush's code. The file is closed
    // either way.
    ClipError Close() override;
    // Flushes first: a failed flush fails the seek.
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override;
    // Counts the gathered bytes, which go where the file stands.
    std::int64_t Tell() override;
    // Flushes first: a failed flush fails the read (-1).
    std::int32_t Read(void* buffer, std::uint32_t count) override;
    // A write that fits beside those gathered is taken whole (count) and reaches the file later; one
    // larger than a block goes to the file at once.
    std::int32_t Write(const void* buffer, std::uint32_t count) override;
    ClipError Rewind() override;
    // Flushes first; kNoFile cut to 16 bits without a file.
    std::uint16_t GetHandle() override;
    // CLIPERR_IO also when no file is open.
    ClipError Flush() override;
    std::uint32_t TakeLostBytes() override;
    int GetDescriptor() override;

    // Takes a descriptor that is already open (closing the file the stream has, if any): the stream reads
    // and writes it, and closes it, as a file of its own. A negative descriptor: CLIPERR_OPEN, no file.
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

// A new file stream with no file (the caller deletes it), or null when memory runs out.
CByteStream* NewFileStream();
// A new file stream that owns descriptor (the caller deletes it, which closes descriptor); null when
// memory runs out or descriptor is negative (a descriptor given is closed then).
CByteStream* NewFileStreamOn(int descriptor);
