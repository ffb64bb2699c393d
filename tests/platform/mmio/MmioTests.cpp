// The file-access layer under the WAV reader: reads across its buffer, seeks, and the RIFF chunk walk.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "FifoWait.h"
#include "FileBytes.h"
#include "SparseFile.h"
#include "TempDir.h"
#include "plat/mmio.h"

namespace {

// Opens the vector's bytes as a file: the name is null, and the bytes and their length go through
// info's buffer fields with the memory I/O procedure.
plat::HMMIO OpenMemory(std::vector<std::uint8_t>& bytes, plat::DWORD flags = plat::MMIO_READ) {
    plat::MMIOINFO info;
    info.fccIOProc = plat::FOURCC_MEM;
    info.pchBuffer = reinterpret_cast<char*>(bytes.data());
    info.cchBuffer = static_cast<plat::LONG>(bytes.size());
    return plat::mmioOpen(nullptr, &info, flags);
}

// RIFF WAVE with an odd-sized chunk before "fmt " (padded to even) and "data" after it.
std::vector<std::uint8_t> ChunkedFile() {
    // The RIFF size counts everything after its own size field: 4 for WAVE, 8+3+1 for the odd
    // chunk with its pad byte, 8+4 for "fmt ", and 8+2 for "data", which is 38. The form therefore
    // ends at 8+38 = 46, which is exactly where "past" begins.
    return Bytes()
        .Tag("RIFF")
        .Le32(4 + 8 + 3 + 1 + 8 + 4 + 8 + 2)
        .Tag("WAVE")
        .Tag("odd ")
        .Le32(3)
        .Fill(3, 0xAA)
        .Fill(1, 0)
        .Tag("fmt ")
        .Le32(4)
        .Le32(0x01020304)
        .Tag("data")
        .Le32(2)
        .Le16(0xBEEF)
        .Tag("past")
        .Le32(0)
        .Get();
}

} // namespace

TEST(Mmio, DescendFindsChunksStepsOverPaddingAndStopsAtTheParentsEnd) {
    std::vector<std::uint8_t> bytes = ChunkedFile();
    plat::HMMIO file = OpenMemory(bytes);
    ASSERT_NE(file, nullptr);
    plat::MMCKINFO riff;
    riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
    // With MMIO_FINDRIFF, the search matches the form type set in fccType; the form's data begins
    // after the 8-byte header, and the reader is left after the 4-byte type.
    ASSERT_EQ(plat::mmioDescend(file, &riff, nullptr, plat::MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_CUR), 12);

    plat::MMCKINFO chunk;
    chunk.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
    // The search starts at 12. It steps over "odd " to 12+8+3, rounded up to 24, then over "fmt "
    // to 36. Its header ends at 44.
    ASSERT_EQ(plat::mmioDescend(file, &chunk, &riff, plat::MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(chunk.cksize, 2u);
    EXPECT_EQ(chunk.dwDataOffset, 44u);
    std::uint8_t data[2];
    EXPECT_EQ(plat::mmioRead(file, reinterpret_cast<char*>(data), 2), 2);
    // The sample was written little-endian, so its low byte comes first.
    EXPECT_EQ(data[0], 0xEF);

    // Rewinding to the first child makes the search walk every chunk again, so it reaches the
    // form's end at 46 before "past".
    plat::mmioSeek(file, 12, SEEK_SET);
    chunk.ckid = plat::mmioFOURCC('p', 'a', 's', 't'); // lies after the RIFF chunk's end
    EXPECT_EQ(plat::mmioDescend(file, &chunk, &riff, plat::MMIO_FINDCHUNK), plat::MMIOERR_CHUNKNOTFOUND);
    plat::mmioClose(file, 0);
}

TEST(Mmio, AscendMovesPastThePadByte) {
    std::vector<std::uint8_t> bytes = ChunkedFile();
    plat::HMMIO file = OpenMemory(bytes);
    plat::mmioSeek(file, 12, SEEK_SET);
    plat::MMCKINFO odd;
    // With no flags, descend takes whatever header lies at the current position.
    ASSERT_EQ(plat::mmioDescend(file, &odd, nullptr, 0), 0u);
    EXPECT_EQ(odd.cksize, 3u);
    ASSERT_EQ(plat::mmioAscend(file, &odd, 0), 0u);
    // The ascent goes to the chunk's data start plus its size, rounded to even: 20+3 = 23 becomes
    // 24.
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_CUR), 24);
    plat::mmioClose(file, 0);
}

// A chunk reaching past 2 GiB ends the search; its end must not wrap to an offset inside the file.
TEST(Mmio, HugeChunkSizesEndTheSearch) {
    // The first two sizes put the chunk end beyond 2 GiB. The last one ends at 8+0x7FFFFFF0 =
    // 0x7FFFFFF8, which is still a position, though far past these 16 bytes.
    for (std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x7FFFFFF0u}) {
        std::vector<std::uint8_t> bytes = Bytes().Tag("big ").Le32(size).Tag("data").Le32(0).Get();
        plat::HMMIO file = OpenMemory(bytes);
        plat::MMCKINFO chunk;
        chunk.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
        EXPECT_EQ(plat::mmioDescend(file, &chunk, nullptr, plat::MMIO_FINDCHUNK), plat::MMIOERR_CHUNKNOTFOUND) << size;
        plat::mmioSeek(file, 0, SEEK_SET);
        ASSERT_EQ(plat::mmioDescend(file, &chunk, nullptr, 0), 0u);
        // Only the size whose end stays at or below 0x7FFFFFFF can be ascended to.
        EXPECT_EQ(plat::mmioAscend(file, &chunk, 0), size == 0x7FFFFFF0u ? 0u : plat::MMIOERR_CANNOTSEEK) << size;
        plat::mmioClose(file, 0);
    }
}

// A search ends at the first header that cannot be a chunk, and outside any chunk at the first that cannot
// be a RIFF form, rather than stepping through what follows (a zero-filled file, 8 bytes a step).
TEST(Mmio, ASearchEndsWhereNoChunkCanBe) {
    // A complete 24-byte WAVE form, appended after different leading bytes in each case below.
    const std::vector<std::uint8_t> wave =
        Bytes().Tag("RIFF").Le32(4 + 8 + 4).Tag("WAVE").Tag("fmt ").Le32(4).Le32(7).Get();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool found;
    } cases[] = {
        {"a RIFF WAVE form", wave, true},
        {"after a RIFF form of another type", Bytes().Tag("RIFF").Le32(4).Tag("AVI ").Raw(wave).Get(), true},
        {"after zeros", Bytes().Fill(64, 0).Raw(wave).Get(), false},
        {"after another chunk", Bytes().Tag("JUNK").Le32(0).Raw(wave).Get(), false},
        {"after a RIFF header too short for its form type", Bytes().Tag("RIFF").Le32(0).Raw(wave).Get(), false},
    };
    for (const auto& c : cases) {
        // The case bytes are const, but OpenMemory takes a mutable vector, so each case is copied
        // first.
        std::vector<std::uint8_t> bytes = c.bytes;
        plat::HMMIO file = OpenMemory(bytes);
        plat::MMCKINFO riff;
        riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
        EXPECT_EQ(plat::mmioDescend(file, &riff, nullptr, plat::MMIO_FINDRIFF) == 0, c.found) << c.name;
        plat::mmioClose(file, 0);
    }

    // Inside a form: 16 bytes of zeros where a chunk header belongs end the search; a chunk of 16 is stepped over.
    for (const bool zeros : {false, true}) {
        // Both variants are 16 bytes, a JUNK header plus 8 data bytes or 16 zeros, so "fmt " sits
        // at the same offset and the form size 4+16+8+4 fits both.
        const std::vector<std::uint8_t> before =
            zeros ? Bytes().Fill(16, 0).Get() : Bytes().Tag("JUNK").Le32(8).Fill(8, 0).Get();
        std::vector<std::uint8_t> bytes =
            Bytes().Tag("RIFF").Le32(4 + 16 + 8 + 4).Tag("WAVE").Raw(before).Tag("fmt ").Le32(4).Le32(7).Get();
        plat::HMMIO file = OpenMemory(bytes);
        plat::MMCKINFO riff;
        riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
        ASSERT_EQ(plat::mmioDescend(file, &riff, nullptr, plat::MMIO_FINDRIFF), 0u);
        plat::MMCKINFO chunk;
        chunk.ckid = plat::mmioFOURCC('f', 'm', 't', ' ');
        EXPECT_EQ(plat::mmioDescend(file, &chunk, &riff, plat::MMIO_FINDCHUNK) == 0, !zeros) << zeros;
        plat::mmioClose(file, 0);
    }
}

TEST(Mmio, BufferedReadsOfAFileMatchItsBytes) {
    TempDir dir;
    std::vector<std::uint8_t> bytes(20000);
    // Values wrap modulo 256 in uint8_t, so the content repeats, but every byte still has a known
    // value.
    std::iota(bytes.begin(), bytes.end(), 0);
    const std::string path = dir.Write("big.bin", bytes);
    plat::HMMIO file = plat::mmioOpen(path.c_str(), nullptr, plat::MMIO_READ | plat::MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_END), 20000);
    plat::mmioSeek(file, 0, SEEK_SET);
    std::vector<std::uint8_t> back;
    std::vector<char> piece(9000);
    // The read sizes add up to 29679. Running totals are 8679 after the fourth and 17679 after the
    // fifth, so the 3000 read returns only 2321 bytes and the last read returns 0. The sizes
    // straddle the buffer boundaries unevenly.
    for (plat::LONG size : {1, 7, 480, 8191, 9000, 3000, 9000}) {
        const plat::LONG n = plat::mmioRead(file, piece.data(), size);
        ASSERT_GE(n, 0);
        back.insert(back.end(), piece.begin(), piece.begin() + n);
    }
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(plat::mmioRead(file, piece.data(), 10), 0);
    // A negative target fails and leaves the position where it was.
    EXPECT_EQ(plat::mmioSeek(file, -1, SEEK_SET), -1);
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_CUR), 20000);
    EXPECT_EQ(plat::mmioWrite(file, piece.data(), 1), -1); // opened for reading
    plat::mmioClose(file, 0);
}

// The length is the open file's in full: past what a position reaches, and whatever its name stands for by
// then.
TEST(Mmio, TheLengthIsTheOpenFilesInSixtyFourBits) {
    TempDir dir;
    const std::string path = dir.Write("open.bin", std::vector<std::uint8_t>(300, 1));
    plat::HMMIO file = plat::mmioOpen(path.c_str(), nullptr, plat::MMIO_READ | plat::MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    // Renaming a 5-byte file over the path shows that the length comes from the open file, not
    // from the name.
    ASSERT_EQ(std::rename(dir.Write("other.bin", std::vector<std::uint8_t>(5, 2)).c_str(), path.c_str()), 0);
    EXPECT_EQ(plat::mmioFileLength(file), 300);
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_END), 300);
    plat::mmioClose(file, 0);

    // 2^32+6: a length truncated to 32 bits would read as 6.
    const std::int64_t past = std::int64_t{1} << 32 | 6;
    const std::string large = dir.File("large.bin");
    // A sparse file avoids writing 4 GiB; systems that lack sparse files skip the rest.
    if (!WriteSparseFile(large, static_cast<std::uint64_t>(past), {})) GTEST_SKIP() << "no sparse files here";
    file = plat::mmioOpen(large.c_str(), nullptr, plat::MMIO_READ | plat::MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(plat::mmioFileLength(file), past);
    // The end lies past the last reachable position, so seeking there fails even though the length
    // is known.
    EXPECT_EQ(plat::mmioSeek(file, 0, SEEK_END), -1);
    plat::mmioClose(file, 0);

    std::vector<std::uint8_t> bytes(40);
    file = OpenMemory(bytes);
    EXPECT_EQ(plat::mmioFileLength(file), 40);
    plat::mmioClose(file, 0);
    // With no handle, the length query reports -1.
    EXPECT_EQ(plat::mmioFileLength(nullptr), -1);
}

TEST(Mmio, PositionsEndAtTwoGibibytesLessOne) {
    const struct {
        std::int64_t offset;
        bool past;
    } cases[] = {{0, false}, {0x7FFFFFFF, false}, {0x80000000, true}, {std::int64_t{1} << 40, true}};
    // 0x7FFFFFFF is the last position that can be reached; anything above it is past.
    for (const auto& c : cases) EXPECT_EQ(plat::mmioPastLastPosition(c.offset), c.past) << c.offset;
}

TEST(Mmio, WritesAreSeenByLaterReads) {
    TempDir dir;
    const std::string path = dir.Write("rw.bin", std::vector<std::uint8_t>(100, 1));
    plat::HMMIO file = plat::mmioOpen(path.c_str(), nullptr, plat::MMIO_READWRITE | plat::MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    char c = 0;
    // The first read goes through the buffer before the write, so the read back at 50 checks that
    // the written byte, not an earlier view of it, is returned.
    ASSERT_EQ(plat::mmioRead(file, &c, 1), 1);
    plat::mmioSeek(file, 50, SEEK_SET);
    ASSERT_EQ(plat::mmioWrite(file, "\x09", 1), 1);
    plat::mmioSeek(file, 50, SEEK_SET);
    ASSERT_EQ(plat::mmioRead(file, &c, 1), 1);
    EXPECT_EQ(c, 9);
    plat::mmioClose(file, 0);
}

TEST(Mmio, OnlyRegularFilesOpen) {
    TempDir dir;
    plat::MMIOINFO info;
    // The failure reason is reported back through the caller's MMIOINFO.
    EXPECT_EQ(plat::mmioOpen(dir.File("missing").c_str(), &info, plat::MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, plat::MMIOERR_FILENOTFOUND);
    // A directory exists but is not a regular file, so it is refused as well.
    EXPECT_EQ(plat::mmioOpen(dir.Path().c_str(), &info, plat::MMIO_READ), nullptr);
}

// A FIFO would wait for its other end for ever: it is refused at once, in every mode.
TEST(Mmio, AFifoIsRefusedWithoutWaitingForItsOtherEnd) {
    TempDir dir;
    const std::string fifo = dir.File("source.wav");
    // mode 0600 lets the owner both read and write, so every open mode below is possible.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const plat::DWORD flags : {plat::MMIO_READ, plat::MMIO_WRITE, plat::MMIO_READWRITE}) {
        // An empty result from CallBesideFifo means that the open blocked, as the assertion
        // message below reports.
        const auto opened = CallBesideFifo(fifo, [&] {
            // MMIO_ALLOCBUF is added to each mode, the same as in the file tests above.
            plat::HMMIO file = plat::mmioOpen(fifo.c_str(), nullptr, flags | plat::MMIO_ALLOCBUF);
            if (file != nullptr) plat::mmioClose(file, 0);
            return file != nullptr;
        });
        ASSERT_TRUE(opened.has_value()) << "mode " << flags << " waited on the FIFO";
        EXPECT_FALSE(*opened) << "mode " << flags;
    }
}
