#include "ClipDataCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "Interleaved.h"
#include "qdclip/ByteOrder.h"

namespace {

constexpr std::uint32_t kCopyBytes = 64 * 1024;
// The chunk is padded to a multiple of this many bytes.
constexpr std::uint32_t kChunkAlignment = 4;

bool StoresAlike(CClipFile& source, CClipFile& target) {
    const bool blocks = IsInterleaved(source);
    if (blocks != IsInterleaved(target)) return false;
    return !blocks ||
           (source.GetSeekUnit() == target.GetSeekUnit() && source.GetBlockBytes() == target.GetBlockBytes());
}

// Whether the n bytes before end are all zero, as padding is.
bool ZeroBytesBefore(int fd, off_t end, std::uint32_t n) {
    std::uint8_t bytes[kChunkAlignment] = {};
    if (n == 0) return true;
    if (::pread(fd, bytes, n, end - n) != static_cast<ssize_t>(n)) return false;
    return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

bool Write(CClipFile& target, const std::uint8_t* data, std::uint32_t n, long long& written) {
    if (n == 0) return true;
    if (target.WriteData(data, n) != static_cast<std::int32_t>(n)) return false;
    written += n;
    return true;
}

long long CopyStored(CClipFile& source, CClipFile& target) {
    if (IsInterleaved(source)) {
        // Blocks that the source cannot put in playing order would play as noise in the copy.
        std::uint8_t probe[1];
        std::uint32_t piece = 1, tenths = 0;
        const ClipError e = source.ReadFrameTimed(probe, piece, tenths);
        if (e != CLIPERR_NONE && e != CLIPERR_END) return -1;
        if (source.SeekToDataStart() != CLIPERR_NONE) return -1;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCopyBytes]);
    if (!buffer) return -1;
    long long written = 0;
    for (;;) {
        const std::int32_t n = source.ReadRawData(buffer.get(), kCopyBytes);
        if (n < 0) return -1;
        if (n == 0) return written;
        if (!Write(target, buffer.get(), static_cast<std::uint32_t>(n), written)) return -1;
    }
}

// Pieces in playing order, gathered into whole blocks and interleaved for an interleaved
// target; such a target holds whole blocks only.
long long CopyConverted(CClipFile& source, CClipFile& target) {
    const bool blocks = IsInterleaved(target);
    const std::uint32_t gather = blocks ? target.GetSeekUnit() : kCopyBytes;
    const std::uint32_t stored = blocks ? target.GetBlockBytes() : 0;
    if (gather == 0 || (blocks && stored == 0)) return -1;
    std::unique_ptr<std::uint8_t[]> natural(new (std::nothrow) std::uint8_t[gather]);
    std::unique_ptr<std::uint8_t[]> block(blocks ? new (std::nothrow) std::uint8_t[stored] : nullptr);
    if (!natural || (blocks && !block)) return -1;
    long long written = 0;
    std::uint32_t filled = 0;
    for (;;) {
        std::uint32_t piece = gather - filled, tenths = 0;
        const ClipError e = source.ReadFrameTimed(natural.get() + filled, piece, tenths);
        if (e == CLIPERR_END || (e == CLIPERR_NONE && piece == 0)) break;
        if (e != CLIPERR_NONE) return -1;
        filled += piece;
        if (filled < gather) continue;
        filled = 0;
        if (!blocks) {
            if (!Write(target, natural.get(), gather, written)) return -1;
        } else if (target.InterleaveBlock(natural.get(), block.get()) != CLIPERR_NONE ||
                   !Write(target, block.get(), stored, written)) {
            return -1;
        }
    }
    if (!blocks && !Write(target, natural.get(), filled, written)) return -1;
    return written;
}

} // namespace

bool MeasureData(CClipFile& source, std::uint32_t& length) {
    const int fd = source.GetStreamHandle();
    struct stat st {};
    if (source.SeekToDataStart() != CLIPERR_NONE || ::fstat(fd, &st) != 0) return false;
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0 || start > st.st_size) return false;
    off_t end = st.st_size;
    bool padded = false;
    std::uint8_t chunk[8];
    if (source.GetVersion() == 4 && ::pread(fd, chunk, 8, 8) == 8 && LoadU32BigEndian(chunk) == kChunkTagQd4) {
        // A closed chunk has its size; whatever follows it (the chunk table) is no data.
        const off_t chunkEnd = 16 + static_cast<off_t>(LoadU32BigEndian(chunk + 4));
        if (LoadU32BigEndian(chunk + 4) != 0 && chunkEnd >= start && chunkEnd <= st.st_size) {
            end = chunkEnd;
            padded = true;
        }
    }
    if (end - start > static_cast<off_t>(UINT32_MAX)) return false;
    length = static_cast<std::uint32_t>(end - start);
    // The data is whole blocks or frames; zero bytes beyond them, fewer than the chunk's
    // alignment, are the padding.
    const std::uint32_t unit = IsInterleaved(source) ? source.GetBlockBytes() : source.GetGranularity();
    if (padded && unit != 0) {
        const std::uint32_t extra = length % unit;
        if (extra < kChunkAlignment && ZeroBytesBefore(fd, end, extra)) length -= extra;
    }
    return true;
}

long long CopyClipData(CClipFile& source, CClipFile& target) {
    if (source.SeekToDataStart() != CLIPERR_NONE) return -1;
    return StoresAlike(source, target) ? CopyStored(source, target) : CopyConverted(source, target);
}
