/*
 * Wraps a POSIX file descriptor as the library's byte stream, gathering writes in a CWriteBuffer
 * made on the first write. Seek, Read, Close, the destructor and the handle queries flush first,
 * so the descriptor's position and contents match what was written, and Tell adds the gathered
 * length to the descriptor's position. Bytes lost in a failed flush accumulate until TakeLostBytes
 * hands them out, and m_errorNumber keeps errno from the last failure. The stream owns its
 * descriptor and closes it in Close or on destruction.
 */
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "WriteBuffer.h"
#include "qdbase/RegularFile.h"
#include "qdclip/FileStream.h"

// Offsets pass through unchanged: a clip's data may lie beyond 2 GiB.
static_assert(sizeof(off_t) >= sizeof(std::int64_t), "file offsets must be 64-bit (_FILE_OFFSET_BITS=64)");

namespace {

// Read-write only when QD_O_RDWR is set, otherwise read-only; close-on-exec always.
int PosixFlags(std::uint16_t flags) {
    int posix = (flags & QD_O_RDWR) ? O_RDWR : O_RDONLY;
    if (flags & QD_O_CREAT) posix |= O_CREAT;
    if (flags & QD_O_TRUNC) posix |= O_TRUNC;
    return posix | O_CLOEXEC; // binary is the only mode here
}

// Each flag grants its access to owner, group and others.
mode_t PosixPermission(std::uint16_t permission) {
    mode_t mode = 0;
    if (permission & QD_S_IREAD) mode |= S_IRUSR | S_IRGRP | S_IROTH;
    if (permission & QD_S_IWRITE) mode |= S_IWUSR | S_IWGRP | S_IWOTH;
    return mode;
}

std::uint16_t ErrorNumber() { return static_cast<std::uint16_t>(errno); }

} // namespace

CByteStream* NewFileStream() { return new (std::nothrow) CFileStream(); }

// The descriptor is owned from here: if the stream cannot be made or cannot adopt it, a valid
// descriptor is closed before null is returned.
CByteStream* NewFileStreamOn(int descriptor) {
    auto* stream = new (std::nothrow) CFileStream();
    if (stream == nullptr || stream->Adopt(descriptor) != CLIPERR_NONE) {
        delete stream;
        if (descriptor >= 0) ::close(descriptor);
        return nullptr;
    }
    return stream;
}

CFileStream::CFileStream() = default;

// Pending bytes are flushed before the descriptor is closed; errors are not reported here.
CFileStream::~CFileStream() {
    if (!HasFile()) return;
    Flush();
    ::close(m_handle);
}

// An open file is closed first, and m_errorNumber keeps errno when the new one fails.
ClipError CFileStream::Open(const char* name, std::uint16_t flags) {
    if (HasFile()) Close();
    m_errorNumber = 0;
    // Only a regular file, and no wait on the way: a FIFO, a device or a directory in a clip's place is
    // refused at once (a directory with EISDIR).
    const int fd =
        qdbase::OpenRegularFile(name, PosixFlags(flags | QD_O_BINARY), PosixPermission(QD_S_IREAD | QD_S_IWRITE));
    if (fd < 0) {
        m_errorNumber = ErrorNumber();
        m_handle = kNoFile;
        return CLIPERR_OPEN;
    }
    m_handle = fd;
    return CLIPERR_NONE;
}

ClipError CFileStream::Adopt(int descriptor) {
    if (HasFile()) Close();
    m_errorNumber = 0;
    if (descriptor < 0) {
        m_errorNumber = EBADF;
        m_handle = kNoFile;
        return CLIPERR_OPEN;
    }
    m_handle = descriptor;
    return CLIPERR_NONE;
}

ClipError CFileStream::Create(const char* name, std::uint16_t permission) {
    if (HasFile()) Close();
    m_errorNumber = 0;
    // As Open: a FIFO or a device in the file's place is refused, not written.
    const int fd = qdbase::OpenRegularFile(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, PosixPermission(permission));
    if (fd < 0) {
        m_errorNumber = ErrorNumber();
        m_handle = kNoFile;
        return CLIPERR_OPEN;
    }
    m_handle = fd;
    return CLIPERR_NONE;
}

ClipError CFileStream::Close() {
    if (!HasFile()) return CLIPERR_IO;
    const ClipError flushed = Flush();
    // After the flush, any bytes it could not write are dropped with the buffer.
    m_pending.reset();
    const int result = ::close(m_handle);
    m_handle = kNoFile;
    if (result != 0) {
        m_errorNumber = ErrorNumber();
        return CLIPERR_IO;
    }
    return flushed;
}

// Returns success with nothing to do when no bytes are gathered; on failure it records the error
// and adds the buffer's lost count for TakeLostBytes.
ClipError CFileStream::Flush() {
    if (!HasFile()) return CLIPERR_IO;
    m_errorNumber = 0;
    if (!m_pending || m_pending->Length() == 0) return CLIPERR_NONE;
    const CWriteBuffer::Outcome outcome = m_pending->WriteTo(m_handle);
    if (outcome.error == 0) return CLIPERR_NONE;
    m_errorNumber = static_cast<std::uint16_t>(outcome.error);
    m_lostBytes += outcome.lost;
    return CLIPERR_IO;
}

std::uint32_t CFileStream::TakeLostBytes() { return std::exchange(m_lostBytes, 0); }

CWriteBuffer* CFileStream::WriteBuffer() {
    if (!m_pending) {
        const int flags = ::fcntl(m_handle, F_GETFL);
        // The buffer accepts writes only when the descriptor was opened for writing; if allocation
        // fails the pointer stays null and a later call tries again.
        m_pending.reset(new (std::nothrow) CWriteBuffer(flags >= 0 && (flags & O_ACCMODE) != O_RDONLY));
    }
    return m_pending.get();
}

ClipError CFileStream::Seek(std::int64_t offset, std::uint16_t origin) {
    if (!HasFile()) return CLIPERR_IO;
    // Gathered bytes must land at the old position before it moves.
    if (Flush() != CLIPERR_NONE) return CLIPERR_IO;
    const int whence = origin == QD_SEEK_CUR ? SEEK_CUR : origin == QD_SEEK_END ? SEEK_END : SEEK_SET;
    if (::lseek(m_handle, static_cast<off_t>(offset), whence) < 0) {
        m_errorNumber = ErrorNumber();
        return CLIPERR_IO;
    }
    return CLIPERR_NONE;
}

ClipError CFileStream::Rewind() { return Seek(0, QD_SEEK_SET); }

std::int64_t CFileStream::Tell() {
    if (!HasFile()) return -1;
    m_errorNumber = 0;
    const off_t position = ::lseek(m_handle, 0, SEEK_CUR);
    if (position < 0) {
        m_errorNumber = ErrorNumber();
        return -1;
    }
    // The gathered bytes go where the file stands.
    return position + (m_pending ? m_pending->Length() : 0);
}

template <typename Buffer, typename Call>
std::int32_t CFileStream::Transfer(Buffer buffer, std::uint32_t count, Call call) {
    if (!HasFile()) return -1;
    m_errorNumber = 0;
    // Capped so the count returned fits a signed 32-bit value; a call interrupted by a signal is
    // repeated.
    if (count > INT32_MAX) count = INT32_MAX;
    ssize_t n;
    do {
        n = call(m_handle, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        m_errorNumber = ErrorNumber();
        return -1;
    }
    return static_cast<std::int32_t>(n);
}

std::int32_t CFileStream::Read(void* buffer, std::uint32_t count) {
    // Flushing first lets a read see bytes just written.
    if (!HasFile() || Flush() != CLIPERR_NONE) return -1;
    return Transfer(buffer, count, ::read);
}

std::int32_t CFileStream::Write(const void* buffer, std::uint32_t count) {
    if (!HasFile()) return -1;
    CWriteBuffer* pending = WriteBuffer();
    // Without a buffer, or for a read-only descriptor, bytes go straight to write.
    if (pending == nullptr || !pending->IsWritable()) return Transfer(buffer, count, ::write);
    // When the bytes don't fit, the gathered ones are flushed first, keeping file order.
    if (!pending->Fits(count)) {
        if (Flush() != CLIPERR_NONE) return -1;
        // More than a block goes to the file at once.
        if (!pending->Fits(count)) return Transfer(buffer, count, ::write);
    }
    m_errorNumber = 0;
    pending->Append(buffer, count);
    return static_cast<std::int32_t>(count);
}

std::uint16_t CFileStream::GetHandle() {
    // Whoever uses the handle itself finds the file as written so far.
    if (HasFile()) Flush();
    // Only the low 16 bits of the descriptor are returned; GetDescriptor gives all of it.
    return static_cast<std::uint16_t>(m_handle & 0xFFFF);
}

int CFileStream::GetDescriptor() {
    if (!HasFile()) return -1;
    Flush();
    return m_handle;
}
