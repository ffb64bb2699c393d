/*
 * Implements the handle as either a file descriptor or a caller's memory block, with one 64-bit
 * position shared by read, write and seek. Disk reads use pread at that position, optionally
 * through an 8192-byte read-ahead requested with MMIO_ALLOCBUF. Writes go straight out with pwrite
 * and empty the read-ahead. Memory files copy within memorySize bytes and never grow. mmioSeek
 * only moves the stored position, so the descriptor's own offset is never used.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "plat/mmio.h"
#include "qdbase/RegularFile.h"

struct plat::HMMIO__ {
    // This field alone selects the memory paths in read, write, file length and close.
    int fd = -1; // -1: a memory file
    // Borrowed from MMIOINFO::pchBuffer: mmioClose deletes the handle but never frees this block.
    char* memory = nullptr;
    std::int64_t memorySize = 0;
    bool writable = false;
    std::int64_t position = 0;
    // Read-ahead of a disk file: bytes [bufferStart, bufferStart + bufferFill) of the file.
    std::vector<char> buffer;
    std::int64_t bufferStart = 0;
    // Zero means the read-ahead is empty; a write or a flush sets it to zero.
    std::size_t bufferFill = 0;
};

namespace plat {
namespace {

constexpr std::size_t kBufferBytes = 8192;

void Fail(MMIOINFO* info, MMRESULT code) {
    if (info) info->wErrorRet = code;
}

MMRESULT OpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return MMIOERR_FILENOTFOUND;
    case ENOMEM:
        return MMIOERR_OUTOFMEMORY;
    default:
        return MMIOERR_CANNOTOPEN;
    }
}

// The offset is passed explicitly, and the read is retried when a signal interrupts it.
ssize_t ReadAt(int fd, char* out, std::size_t bytes, std::int64_t offset) {
    for (;;) {
        const ssize_t n = pread(fd, out, bytes, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Each pass either copies from the read-ahead when the position lies inside it, reads directly
// into out, or refills the read-ahead at the position and loops to copy. The end of file stops
// early; an error returns the bytes already done, or -1 if there are none.
LONG ReadFile(HMMIO file, char* out, LONG bytes) {
    LONG done = 0;
    while (done < bytes) {
        const std::int64_t at = file->position;
        if (at >= file->bufferStart && at < file->bufferStart + static_cast<std::int64_t>(file->bufferFill)) {
            const auto offset = static_cast<std::size_t>(at - file->bufferStart);
            const std::size_t take =
                std::min<std::size_t>(file->bufferFill - offset, static_cast<std::size_t>(bytes - done));
            std::memcpy(out + done, file->buffer.data() + offset, take);
            done += static_cast<LONG>(take);
            file->position += static_cast<std::int64_t>(take);
            continue;
        }
        const auto wanted = static_cast<std::size_t>(bytes - done);
        // With an 8192-byte buffer, a 10000-byte request bypasses it while a 100-byte request
        // refills it.
        if (file->buffer.empty() || wanted >= file->buffer.size()) {
            const ssize_t n = ReadAt(file->fd, out + done, wanted, at);
            if (n < 0) return done > 0 ? done : -1;
            if (n == 0) break;
            done += static_cast<LONG>(n);
            file->position += n;
            continue;
        }
        const ssize_t n = ReadAt(file->fd, file->buffer.data(), file->buffer.size(), at);
        file->bufferStart = at;
        // A failed refill leaves the buffer empty, so no bytes are served as if they came from the
        // new bufferStart.
        file->bufferFill = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (n < 0) return done > 0 ? done : -1;
        if (n == 0) break;
    }
    return done;
}

} // namespace

HMMIO mmioOpen(const char* fileName, MMIOINFO* info, DWORD flags) {
    // Creating a file means writing it.
    const bool writable = (flags & (MMIO_WRITE | MMIO_READWRITE | MMIO_CREATE)) != 0;
    if (!fileName) {
        // A memory file needs FOURCC_MEM, a non-negative size and a pointer whenever the size is
        // above zero; size 0 with a null pointer opens an empty file.
        if (!info || info->fccIOProc != FOURCC_MEM || info->cchBuffer < 0 ||
            (!info->pchBuffer && info->cchBuffer > 0)) {
            Fail(info, MMIOERR_CANNOTOPEN);
            return nullptr;
        }
        auto* file = new (std::nothrow) HMMIO__;
        if (!file) {
            Fail(info, MMIOERR_OUTOFMEMORY);
            return nullptr;
        }
        file->memory = info->pchBuffer;
        file->memorySize = info->cchBuffer;
        file->writable = writable;
        Fail(info, 0);
        return file;
    }

    int mode = O_RDONLY;
    // MMIO_CREATE opens read-write and, below, truncates.
    if (flags & (MMIO_READWRITE | MMIO_CREATE)) {
        mode = O_RDWR;
    } else if (flags & MMIO_WRITE) {
        mode = O_WRONLY;
    }
    if (flags & MMIO_CREATE) mode |= O_CREAT | O_TRUNC;
    // Only a regular file is taken, without waiting on a FIFO or a device in its place.
    const int fd = qdbase::OpenRegularFile(fileName, mode, 0666);
    if (fd < 0) {
        Fail(info, OpenError(errno));
        return nullptr;
    }
    auto* file = new (std::nothrow) HMMIO__;
    if (!file) {
        close(fd);
        Fail(info, MMIOERR_OUTOFMEMORY);
        return nullptr;
    }
    file->fd = fd;
    file->writable = writable;
    // Only disk files get a read-ahead; for memory files the flag has no effect.
    if (flags & MMIO_ALLOCBUF) {
        try {
            file->buffer.resize(kBufferBytes);
        } catch (const std::bad_alloc&) {
            // Unbuffered works too.
        }
    }
    Fail(info, 0);
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT) {
    if (!file) return MMIOERR_CANNOTCLOSE;
    // The handle is deleted even when close fails, so it must not be used again either way.
    const bool ok = file->fd < 0 || close(file->fd) == 0;
    delete file;
    return ok ? 0 : MMIOERR_CANNOTCLOSE;
}

LONG mmioRead(HMMIO file, char* buffer, LONG bytes) {
    if (!file || bytes < 0 || (!buffer && bytes > 0)) return -1;
    if (bytes == 0) return 0;
    if (file->fd >= 0) return ReadFile(file, buffer, bytes);
    const std::int64_t left = file->memorySize - file->position;
    // After a seek past memorySize, left is negative, and the read returns 0 with the position
    // unchanged.
    const LONG n = left <= 0 ? 0 : static_cast<LONG>(std::min<std::int64_t>(left, bytes));
    if (n > 0) std::memcpy(buffer, file->memory + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

LONG mmioWrite(HMMIO file, const char* buffer, LONG bytes) {
    // A handle opened for reading only fails every write.
    if (!file || !file->writable || bytes < 0 || (!buffer && bytes > 0)) return -1;
    if (bytes == 0) return 0;
    if (file->fd < 0) {
        const std::int64_t left = file->memorySize - file->position;
        // Writes are clipped to the block: size 100, position 90 and 20 bytes write 10.
        const LONG n = left <= 0 ? 0 : static_cast<LONG>(std::min<std::int64_t>(left, bytes));
        if (n > 0) std::memcpy(file->memory + file->position, buffer, static_cast<std::size_t>(n));
        file->position += n;
        return n;
    }
    file->bufferFill = 0; // the read-ahead may hold what this overwrites
    LONG done = 0;
    while (done < bytes) {
        const ssize_t n =
            pwrite(file->fd, buffer + done, static_cast<std::size_t>(bytes - done), static_cast<off_t>(file->position));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte or failed pwrite ends the loop, returning the partial count if there is one.
        if (n <= 0) return done > 0 ? done : -1;
        done += static_cast<LONG>(n);
        file->position += n;
    }
    return done;
}

LONG mmioSeek(HMMIO file, LONG offset, int origin) {
    if (!file) return -1;
    std::int64_t base = 0;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = file->position;
        break;
    case SEEK_END:
        // For disk files this is the current size from fstat, so bytes written so far count.
        base = mmioFileLength(file);
        if (base < 0) return -1;
        break;
    default:
        return -1;
    }
    const std::int64_t target = base + offset;
    // A position past the end is allowed; reads there return 0.
    if (target < 0 || mmioPastLastPosition(target)) return -1;
    file->position = target;
    return static_cast<LONG>(target);
}

std::int64_t mmioFileLength(HMMIO file) {
    if (!file) return -1;
    if (file->fd < 0) return file->memorySize;
    struct stat st {};
    return fstat(file->fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

MMRESULT mmioFlush(HMMIO file, UINT) {
    // Writes go to the file as they are made; only the read-ahead is dropped.
    if (!file) return MMIOERR_CANNOTWRITE;
    file->bufferFill = 0;
    return 0;
}

} // namespace plat
