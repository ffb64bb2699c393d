/*
 * Walks RIFF chunk headers using only mmioSeek and mmioRead, so the same walk serves disk and
 * memory files. mmioDescend reads an 8-byte header, plus a 4-byte form type for RIFF and LIST.
 * Matches then decides whether to stop at that chunk's data or to seek to the next word-aligned
 * header. mmioAscend seeks past the padded end of a chunk that mmioDescend filled in. Offsets are
 * summed in 64 bits and refused beyond the largest LONG before they are narrowed for mmioSeek.
 */
#include <cstdint>
#include <cstdio>
#include <limits>

#include "plat/mmio.h"

namespace plat {
namespace {

// The largest position mmioSeek can return; a computed offset above it is refused before the cast
// to LONG.
constexpr std::int64_t kLongest = std::numeric_limits<LONG>::max();

DWORD LoadLe32(const unsigned char* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

// A chunk id is four printable characters: anything else is no chunk, and no chunk header follows it that
// a search could trust.
bool IsChunkId(FOURCC id) {
    for (int shift = 0; shift < 32; shift += 8) {
        const auto c = static_cast<unsigned char>(id >> shift);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// With no search flag every header matches, so the chunk at the current position is taken. If
// several flags are set, FINDRIFF is checked before FINDLIST, and FINDLIST before FINDCHUNK.
bool Matches(const MMCKINFO& found, const MMCKINFO& wanted, UINT flags) {
    if (flags & MMIO_FINDRIFF) return found.ckid == FOURCC_RIFF && found.fccType == wanted.fccType;
    if (flags & MMIO_FINDLIST) return found.ckid == FOURCC_LIST && found.fccType == wanted.fccType;
    if (flags & MMIO_FINDCHUNK) return found.ckid == wanted.ckid;
    return true;
}

} // namespace

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags) {
    if (!file || !chunk) return MMIOERR_CHUNKNOTFOUND;
    // Without a parent the bound is effectively unlimited, and only a failed read at the file's
    // end stops the walk.
    const std::int64_t end = parent ? static_cast<std::int64_t>(parent->dwDataOffset) + parent->cksize : INT64_MAX;
    // Each step moves forward by at least a chunk header, so the walk ends.
    for (;;) {
        const LONG at = mmioSeek(file, 0, SEEK_CUR);
        // A whole 8-byte header must fit in the parent. For example, parent data at 12 with cksize
        // 100 ends at 112, so a header at 108 fits exactly and one at 109 is refused.
        if (at < 0 || static_cast<std::int64_t>(at) + 8 > end) return MMIOERR_CHUNKNOTFOUND;
        unsigned char header[12];
        if (mmioRead(file, reinterpret_cast<char*>(header), 8) != 8) return MMIOERR_CHUNKNOTFOUND;
        MMCKINFO found;
        found.ckid = LoadLe32(header);
        found.cksize = LoadLe32(header + 4);
        // The offset just past id and size, even for RIFF and LIST, so the form type counts in
        // cksize; data below additionally skips the form type for the seek.
        found.dwDataOffset = static_cast<DWORD>(at) + 8;
        std::int64_t data = static_cast<std::int64_t>(at) + 8;
        if (found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST) {
            if (mmioRead(file, reinterpret_cast<char*>(header + 8), 4) != 4) return MMIOERR_CHUNKNOTFOUND;
            found.fccType = LoadLe32(header + 8);
            data += 4;
        }
        if (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) {
            // Only a search checks the id; a plain descend returns whatever header is there.
            if (!IsChunkId(found.ckid)) return MMIOERR_CHUNKNOTFOUND;
            // Outside any chunk a RIFF file holds RIFF forms only, each at least its form type long.
            if (parent == nullptr && (flags & MMIO_FINDRIFF) && (found.ckid != FOURCC_RIFF || found.cksize < 4)) {
                return MMIOERR_CHUNKNOTFOUND;
            }
        }
        if (Matches(found, *chunk, flags)) {
            if (mmioSeek(file, static_cast<LONG>(data), SEEK_SET) < 0) return MMIOERR_CHUNKNOTFOUND;
            *chunk = found;
            return 0;
        }
        // Odd sizes are followed by one pad byte: a header at 12 with cksize 5 puts the next
        // header at 12 + 8 + 5 + 1 = 26.
        const std::int64_t next = static_cast<std::int64_t>(at) + 8 + found.cksize + (found.cksize & 1);
        if (next > kLongest || mmioSeek(file, static_cast<LONG>(next), SEEK_SET) < 0) return MMIOERR_CHUNKNOTFOUND;
    }
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT) {
    if (!file || !chunk) return MMIOERR_CANNOTSEEK;
    // For example, dwDataOffset 20 and cksize 7 give 20 + 7 + 1 = 28.
    const std::int64_t end = static_cast<std::int64_t>(chunk->dwDataOffset) + chunk->cksize + (chunk->cksize & 1);
    if (end > kLongest || mmioSeek(file, static_cast<LONG>(end), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
    return 0;
}

} // namespace plat
