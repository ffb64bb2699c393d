// Multimedia file access by handle: buffered reads over a file or a block of memory, and the RIFF chunk
// walk (descend into a chunk, ascend out of it) that the WAV reader uses. No Qt, no message system.
#pragma once

#include <cstdint>

#include "plat/types.h"

namespace plat {

using MMRESULT = UINT;
using FOURCC = DWORD;

// Four characters in file order, as a little-endian 32-bit code.
constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
    return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
           (static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24);
}

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
// The I/O procedure of a file kept in memory (MMIOINFO::pchBuffer, cchBuffer bytes).
inline constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');
inline constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');

// mmioOpen flags.
inline constexpr DWORD MMIO_READ = 0x00000000;
inline constexpr DWORD MMIO_WRITE = 0x00000001;
inline constexpr DWORD MMIO_READWRITE = 0x00000002;
inline constexpr DWORD MMIO_CREATE = 0x00001000;
inline constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

// mmioDescend flags: search for a chunk id, a RIFF form type or a LIST type.
inline constexpr UINT MMIO_FINDCHUNK = 0x0010;
inline constexpr UINT MMIO_FINDRIFF = 0x0020;
inline constexpr UINT MMIO_FINDLIST = 0x0040;

inline constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
inline constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
inline constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
inline constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CANNOTWRITE = 262;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
inline constexpr MMRESULT MMIOERR_INVALIDFILE = 272;

struct HMMIO__;
using HMMIO = HMMIO__*;

// What mmioOpen may be given besides a path. A memory file: fccIOProc FOURCC_MEM, pchBuffer and cchBuffer
// (the file's bytes; the file never grows). wErrorRet receives the reason when mmioOpen fails.
struct MMIOINFO {
    DWORD dwFlags = 0;
    FOURCC fccIOProc = 0;
    UINT wErrorRet = 0;
    LONG cchBuffer = 0;
    char* pchBuffer = nullptr;
};

// One chunk: id, size of its data, form type (RIFF and LIST only), offset of its data (for RIFF and LIST
// the offset of the form type, as the size counts it), flags.
struct MMCKINFO {
    FOURCC ckid = 0;
    DWORD cksize = 0;
    FOURCC fccType = 0;
    DWORD dwDataOffset = 0;
    DWORD dwFlags = 0;
};

// A path (regular files only) or, with a null path, the memory file that info describes. Null on failure.
HMMIO mmioOpen(const char* fileName, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read (0 at the end of the file), or -1.
LONG mmioRead(HMMIO file, char* buffer, LONG bytes);
// Bytes written, or -1.
LONG mmioWrite(HMMIO file, const char* buffer, LONG bytes);
// Origin 0 from the start, 1 from the current position, 2 from the end. The new position, or -1 (the
// position is then unchanged).
LONG mmioSeek(HMMIO file, LONG offset, int origin);
MMRESULT mmioFlush(HMMIO file, UINT flags);
// The length of the open file (not of whatever its name now stands for), in 64 bits: a file may be longer
// than a position reaches. -1 when it cannot be had.
std::int64_t mmioFileLength(HMMIO file);
// An offset past the last position (2 GiB less one byte), which neither mmioSeek nor a 32-bit field reaches.
constexpr bool mmioPastLastPosition(std::int64_t offset) { return offset > 0x7FFFFFFF; }
// Reads the chunk header at the current position, or with a search flag steps over chunks (word-aligned, as
// RIFF pads them) until one matches, never past the end of parent. Leaves the position at the chunk's data
// (after the form type for RIFF and LIST). MMIOERR_CHUNKNOTFOUND when there is none.
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Moves to the end of the chunk, past its pad byte.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);

} // namespace plat
