/*
 * Copies one clip's data area onto another. CopyClipData seeks the source to its data start and
 * picks a path. When StoresLike holds, CopyStored moves raw stored bytes in 64 KiB chunks;
 * otherwise CopyConverted reads pieces in playing order and, for an interleaved target, gathers a
 * seek unit of them before InterleaveBlock turns it into one stored block. Both count the bytes
 * written and return kSourceFailed or kTargetFailed on the first failure.
 */
#include "ClipDataCopy.h"

#include <memory>
#include <new>

namespace {

constexpr std::uint32_t kCopyBytes = 64 * 1024;

// A zero-length write succeeds without calling the target; a short write counts as failure, and
// written grows only by whole writes.
bool Write(CClipFile& target, const std::uint8_t* data, std::uint32_t n, long long& written) {
    if (n == 0) return true;
    if (target.WriteData(data, n) != static_cast<std::int32_t>(n)) return false;
    written += n;
    return true;
}

long long CopyStored(CClipFile& source, CClipFile& target) {
    if (source.IsInterleaved()) {
        // Blocks that the source cannot put in playing order would play as noise in the copy.
        std::uint8_t probe[1];
        std::uint32_t piece = 1, tenths = 0;
        // Reading a one-byte piece in playing order tests that the source can produce that order;
        // an immediate end, as for empty data, passes.
        const ClipError e = source.ReadFrameTimed(probe, piece, tenths);
        if (e != CLIPERR_NONE && e != CLIPERR_END) return kSourceFailed;
        // The probe moved the read position, so the raw copy starts again from the data start.
        if (source.SeekToDataStart() != CLIPERR_NONE) return kSourceFailed;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kCopyBytes]);
    // An allocation failure is answered as a source failure.
    if (!buffer) return kSourceFailed;
    long long written = 0;
    for (;;) {
        const std::int32_t n = source.ReadRawData(buffer.get(), kCopyBytes);
        if (n < 0) return kSourceFailed;
        if (n == 0) return written;
        if (!Write(target, buffer.get(), static_cast<std::uint32_t>(n), written)) return kTargetFailed;
    }
}

// Pieces in playing order, gathered into whole blocks and interleaved for an interleaved
// target; such a target holds whole blocks only.
long long CopyConverted(CClipFile& source, CClipFile& target) {
    const bool blocks = target.IsInterleaved();
    // For an interleaved target one gather is a seek unit of bytes in playing order, stored as one
    // block of GetBlockBytes bytes.
    const std::uint32_t gather = blocks ? target.GetSeekUnit() : kCopyBytes;
    const std::uint32_t stored = blocks ? target.GetBlockBytes() : 0;
    // A zero size could never fill a gather, so it is refused before the loop.
    if (gather == 0 || (blocks && stored == 0)) return kSourceFailed;
    std::unique_ptr<std::uint8_t[]> natural(new (std::nothrow) std::uint8_t[gather]);
    std::unique_ptr<std::uint8_t[]> block(blocks ? new (std::nothrow) std::uint8_t[stored] : nullptr);
    if (!natural || (blocks && !block)) return kSourceFailed;
    long long written = 0;
    std::uint32_t filled = 0;
    for (;;) {
        // Asks only for the room left in the gather buffer; piece comes back as the count read.
        std::uint32_t piece = gather - filled, tenths = 0;
        const ClipError e = source.ReadFrameTimed(natural.get() + filled, piece, tenths);
        // A piece of zero bytes ends the copy as an end does.
        if (e == CLIPERR_END || (e == CLIPERR_NONE && piece == 0)) break;
        if (e != CLIPERR_NONE) return kSourceFailed;
        filled += piece;
        if (filled < gather) continue;
        filled = 0;
        if (!blocks) {
            if (!Write(target, natural.get(), gather, written)) return kTargetFailed;
        } else if (target.InterleaveBlock(natural.get(), block.get()) != CLIPERR_NONE) {
            return kSourceFailed;
        } else if (!Write(target, block.get(), stored, written)) {
            return kTargetFailed;
        }
    }
    // With gather 65536 and 150000 bytes of data, two full gathers are written in the loop and the
    // last 18928 here; for an interleaved target a partly filled block is left unwritten.
    if (!blocks && !Write(target, natural.get(), filled, written)) return kTargetFailed;
    return written;
}

} // namespace

long long CopyClipData(CClipFile& source, CClipFile& target) {
    if (source.SeekToDataStart() != CLIPERR_NONE) return kSourceFailed;
    return source.StoresLike(target) ? CopyStored(source, target) : CopyConverted(source, target);
}
