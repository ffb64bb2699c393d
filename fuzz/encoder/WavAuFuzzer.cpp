// Reads arbitrary bytes as a WAV and as an AU source from memory: the header, every sample of the data the
// header claims, widened, and a walk over every chunk of the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "plat/mmio.h"
#include "sources/AuParser.h"
#include "sources/SampleWidening.h"
#include "sources/WaveParser.h"

namespace {

// Traps at once, so the fuzzer records any broken expectation as a crash.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Reads [start, end) in blocks as the sources do, widening 8-bit data both ways.
void ReadData(plat::HMMIO file, std::int32_t start, std::int32_t end, int bits) {
    // mmioSeek returns the new position, so this fails unless the data start can be reached
    // exactly.
    Check(plat::mmioSeek(file, start, SEEK_SET) == start);
    // Static and kept across calls; each read fills at most 480 bytes, which matches the 480
    // entries of wide.
    static std::uint8_t raw[480];
    static std::int16_t wide[480];
    for (std::int64_t at = start; at < end;) {
        // Reads blocks of at most 480 bytes: start 44 and end 1044 give reads of 480, 480 and 40.
        const auto want = static_cast<plat::LONG>(end - at < 480 ? end - at : 480);
        const plat::LONG got = plat::mmioRead(file, reinterpret_cast<char*>(raw), want);
        // Both parsers keep dataEnd within the input's length, so every byte a header claims must
        // be readable.
        Check(got == want);
        // 8-bit data may be either encoding, so the same bytes are widened both ways; other sizes
        // are read but not widened.
        if (bits == 8) {
            WidenMuLaw(raw, static_cast<std::size_t>(got), wide);
            WidenPcm8(raw, static_cast<std::size_t>(got), wide);
        }
        at += got;
    }
}

void WalkChunks(plat::HMMIO file, std::int64_t size) {
    // Walks from offset 0 whatever the parsers left, for at most 4096 chunks.
    plat::mmioSeek(file, 0, SEEK_SET);
    for (int chunks = 0; chunks < 4096; ++chunks) {
        plat::MMCKINFO chunk;
        if (plat::mmioDescend(file, &chunk, nullptr, 0) != 0) break;
        Check(chunk.dwDataOffset <= size);
        // Goes into a RIFF or LIST container looking for a "data" chunk; its result is ignored,
        // and the ascent below leaves the outer chunk.
        if (chunk.ckid == plat::FOURCC_RIFF || chunk.ckid == plat::FOURCC_LIST) {
            plat::MMCKINFO inner;
            inner.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
            plat::mmioDescend(file, &inner, &chunk, plat::MMIO_FINDCHUNK);
        }
        if (plat::mmioAscend(file, &chunk, 0) != 0) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Inputs over 16 MiB are skipped.
    if (size > (1u << 24)) return 0;
    // The memory file takes a char pointer, so it gets a writable copy of the input.
    std::vector<std::uint8_t> bytes(data, data + size);
    plat::MMIOINFO info;
    info.fccIOProc = plat::FOURCC_MEM;
    info.pchBuffer = reinterpret_cast<char*>(bytes.data());
    info.cchBuffer = static_cast<plat::LONG>(bytes.size());
    plat::HMMIO file = plat::mmioOpen(nullptr, &info, plat::MMIO_READ);
    Check(file != nullptr);
    const auto length = static_cast<std::int64_t>(size);

    WaveHeader wave;
    if (ParseWaveHeader(file, length, wave) == WaveParse::Recognised) {
        Check(wave.dataStart >= 0 && wave.dataStart <= wave.dataEnd && wave.dataEnd <= length);
        ReadData(file, wave.dataStart, wave.dataEnd, wave.bits);
    }
    AuHeader au;
    if (ParseAuHeader(file, length, au) == AuParse::Recognised) {
        Check(au.dataStart >= 0 && au.dataStart <= au.dataEnd && au.dataEnd <= length);
        // Only AU mu-law is treated as 8-bit and widened; every other encoding is just read.
        ReadData(file, au.dataStart, au.dataEnd, au.encoding == kAuMuLaw8 ? 8 : 16);
    }
    // Runs whether or not either header was recognised.
    WalkChunks(file, length);
    plat::mmioClose(file, 0);
    return 0;
}
