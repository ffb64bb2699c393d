// Streams and clips beyond 2 GiB, up to the format's own 32-bit counts, on sparse files and
// streams that hold no data.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ClipBytes.h"
#include "SparseFile.h"
#include "TempDir.h"
#include "qdclip/ByteStream.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"
#include "qdclip/FileStream.h"
#include "qdclip/MemoryStream.h"

namespace {

// Bytes in a gibibyte, 1073741824; being 64-bit, products such as 5 * kGiB stay exact.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// Returns the n bytes at offset, or fewer where the stream ends first, and an empty vector when
// the seek fails; a negative Read result counts as nothing read.
std::vector<std::uint8_t> ReadAt(CByteStream& s, std::int64_t offset, std::uint32_t n) {
    std::vector<std::uint8_t> bytes(n);
    if (s.Seek(offset, QD_SEEK_SET) != CLIPERR_NONE) return {};
    const std::int32_t got = s.Read(bytes.data(), n);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// A 5 GiB sparse file with the bytes 1, 2, 3, 4 at 4 GiB + 12345 carries offsets above 32 bits
// through every seek origin; every other byte reads as zero.
TEST(LargeFileStream, SeeksTellsAndReadsBeyond4GiB) {
    TempDir dir;
    const std::string path = dir.File("sparse");
    const std::int64_t size = 5 * kGiB, at = 4 * kGiB + 12345;
    ASSERT_TRUE(WriteSparseFile(path, size, {{static_cast<std::uint64_t>(at), {1, 2, 3, 4}}}));
    CFileStream s;
    ASSERT_EQ(s.Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    struct Step {
        std::int64_t offset;
        std::uint16_t origin;
        std::int64_t position;
        std::uint8_t byte;
    };
    // Each step seeks, checks Tell, then reads one byte, so the next step starts one past its
    // position: the end seek resolves to size + (at + 3 - size) = at + 3, and -at from at + 4
    // lands on 4, a hole that reads 0.
    const Step steps[] = {
        {at, QD_SEEK_SET, at, 1},
        {1, QD_SEEK_CUR, at + 2, 3}, // after the byte read: at + 1
        {at + 3 - size, QD_SEEK_END, at + 3, 4},
        {-at, QD_SEEK_CUR, 4, 0},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(s.Seek(step.offset, step.origin), CLIPERR_NONE) << step.offset;
        EXPECT_EQ(s.Tell(), step.position);
        std::uint8_t byte = 0xFF;
        ASSERT_EQ(s.Read(&byte, 1), 1);
        EXPECT_EQ(byte, step.byte);
    }
    // A seek before the start fails and moves nothing.
    EXPECT_EQ(s.Seek(-6, QD_SEEK_CUR), CLIPERR_IO);
    // The refused move was from 5 to -1, so Tell must still give 5.
    EXPECT_EQ(s.Tell(), 5);
}

// A memory stream takes a position far past its three bytes, reads nothing there, and keeps that
// position when a seek would give 5 GiB - 5 GiB - 1 = -1.
TEST(LargeMemoryStream, SeeksBeyond4GiBWithoutGrowing) {
    const std::uint8_t bytes[] = {7, 8, 9};
    CMemoryStream s(bytes, sizeof bytes);
    ASSERT_EQ(s.Seek(5 * kGiB, QD_SEEK_SET), CLIPERR_NONE);
    EXPECT_EQ(s.Tell(), 5 * kGiB);
    std::uint8_t byte = 0;
    EXPECT_EQ(s.Read(&byte, 1), 0);
    EXPECT_EQ(s.Seek(-5 * kGiB - 1, QD_SEEK_CUR), CLIPERR_IO);
    EXPECT_EQ(s.Tell(), 5 * kGiB);
    // 5 GiB + (-5 GiB + 1) = 1, the middle byte, 8.
    ASSERT_EQ(s.Seek(-5 * kGiB + 1, QD_SEEK_CUR), CLIPERR_NONE);
    ASSERT_EQ(s.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 8);
    // Seeking past the end did not enlarge the bytes the stream holds.
    EXPECT_EQ(s.Bytes().size(), 3u);
}

// A clip whose data lies far out in a sparse file; pieces are at data offsets.
struct FarClip {
    std::string name;
    std::vector<std::uint8_t> header; // everything before the data
    // Data length as the header states it; the sparse file holds this many data bytes after the
    // header.
    std::uint32_t dataLength;
    // Data bytes per tenth of a second, which turns a time into a data offset.
    std::uint32_t bytesPerTenth;
};

// Lets gtest print a parameter by its name.
void PrintTo(const FarClip& c, std::ostream* os) { *os << c.name; }

FarClip Far3() {
    V3Fields f;
    f.dataLength = UINT32_MAX; // the most the format counts: the data ends beyond 4 GiB
    // The header alone with no data; the sparse file supplies the data at 100 bytes a tenth.
    return {"Version3", V3File(f, {}), *f.dataLength, 100};
}

FarClip Far4() {
    V4Fields f;
    f.granularity = 38;
    // 114000 bytes a minute over 600 tenths is 190 bytes a tenth, the rate returned below.
    f.bytesPerMinute = 114000;
    f.interleaverId = "Int0";
    f.interleaved = 0;
    f.dataLength = 4000000000u;
    const Bytes header = V4Header(f);
    std::vector<std::uint8_t> file = V4Wrap(header, {}, false); // no data, no table: the chunk's size is set below
    // Rounds the chunk size up to a multiple of 4: a 61-byte header gives 61 + 4000000000 =
    // 4000000061, and adding 3 then clearing the low two bits gives 4000000064.
    const std::uint32_t chunk = static_cast<std::uint32_t>(header.size() + *f.dataLength + 3) & ~3u;
    // Stores that size in bytes 12 to 15, most significant byte first, replacing what V4Wrap put
    // there.
    for (int i = 0; i < 4; ++i) file[12 + i] = static_cast<std::uint8_t>(chunk >> (24 - 8 * i));
    return {"Version4", file, *f.dataLength, 190};
}

class FarClipRead : public ::testing::TestWithParam<FarClip> {};

TEST_P(FarClipRead, SeeksAndReadsDataBeyond2GiBAndToItsLastByte) {
    const FarClip& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("far.qd");
    // 600 hours in at 100 bytes a tenth, 320 hours at 190: past 2 GiB either way.
    const std::uint32_t tenths = c.bytesPerTenth == 100 ? 21600000 : 11520000;
    const std::uint64_t far = std::uint64_t{tenths} * c.bytesPerTenth;
    const std::uint64_t start = c.header.size();
    // Three different markers: at the data start, at the far time's offset, and ending exactly at
    // the stated data length.
    const std::vector<std::uint8_t> first = Marker(2880, 1), middle = Marker(600, 2), last = Marker(100, 3);
    // The file runs 64 bytes past the stated data, so a reader that ignored the data length would
    // hand out zeros after the last marker.
    ASSERT_TRUE(WriteSparseFile(
        path, start + c.dataLength + 64,
        {{0, c.header}, {start, first}, {start + far, middle}, {start + c.dataLength - last.size(), last}}));
    std::unique_ptr<CClipFile> clip(OpenFileForReading(path.c_str()));
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->GetDataLength(), c.dataLength);

    std::uint32_t actual = 0;
    ASSERT_EQ(clip->SeekTime(tenths, actual), CLIPERR_NONE);
    EXPECT_EQ(actual, tenths);
    std::vector<std::uint8_t> got(middle.size());
    // count goes in as the room left in got and comes back as the bytes delivered, so the loop
    // gathers exactly the 600 marker bytes over as many frames as it takes.
    for (std::uint32_t done = 0; done < got.size();) {
        std::uint32_t count = static_cast<std::uint32_t>(got.size()) - done, time = 0;
        ASSERT_EQ(clip->ReadFrameTimed(got.data() + done, count, time), CLIPERR_NONE);
        done += count;
    }
    EXPECT_EQ(got, middle);

    // Within the last tenth: every byte up to the data length comes, then the end.
    const std::uint32_t lastTenth = clip->GetDuration() - 1;
    ASSERT_EQ(clip->SeekTime(lastTenth, actual), CLIPERR_NONE);
    std::vector<std::uint8_t> tail;
    // Reads until the reader stops; a stop other than CLIPERR_END fails the test.
    for (;;) {
        std::uint8_t piece[4096];
        std::uint32_t count = 0, time = 0;
        const ClipError e = clip->ReadFrameTimed(piece, count, time);
        if (e != CLIPERR_NONE) {
            EXPECT_EQ(e, CLIPERR_END);
            break;
        }
        tail.insert(tail.end(), piece, piece + count);
    }
    ASSERT_GE(tail.size(), last.size());
    // The tail may begin at most two tenths' bytes before the end: 200 for version 3, 380 for
    // version 4.
    EXPECT_LE(tail.size(), 2u * c.bytesPerTenth);
    // The tail ending in the last marker shows the reader stopped at the data length, not at the
    // file end 64 bytes later.
    EXPECT_EQ(std::vector<std::uint8_t>(tail.end() - static_cast<std::ptrdiff_t>(last.size()), tail.end()), last);
}

// Each case is named Version3 or Version4 after FarClip::name.
INSTANTIATE_TEST_SUITE_P(Far, FarClipRead, ::testing::Values(Far3(), Far4()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// A memory stream whose seeks can be made to fail.
class FailingSeekStream : public CMemoryStream {
public:
    using CMemoryStream::CMemoryStream;
    // Set only after the open and the first read, so those succeed and only the seek under test
    // fails.
    bool fail = false;
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override {
        return fail ? CLIPERR_IO : CMemoryStream::Seek(offset, origin);
    }
};

TEST(FailedSeek, LeavesNothingToReadFromWhereTheStreamStood) {
    V3Fields f;
    // Six 2880-byte blocks, 17280 counting bytes, with the header's length set to match.
    const std::vector<std::uint8_t> data = CountingBytes(6 * 2880);
    f.dataLength = static_cast<std::uint32_t>(data.size());
    const std::vector<std::uint8_t> file = V3File(f, data);
    using Seek = ClipError (*)(CClipFile&);
    // Captureless lambdas convert to the plain function pointer Seek, so both seeks run through
    // one loop body.
    const std::pair<const char*, Seek> seeks[] = {
        {"SeekTime",
         [](CClipFile& c) {
             std::uint32_t actual = 0;
             return c.SeekTime(90, actual);
         }},
        {"SeekToDataStart", [](CClipFile& c) { return c.SeekToDataStart(); }},
    };
    for (const auto& [name, seek] : seeks) {
        // A fresh stream for each case is handed to the reader; the raw pointer still reaches the
        // fail flag.
        auto* stream = new FailingSeekStream(file.data(), file.size());
        std::unique_ptr<CClipFile> clip(OpenStreamForReading(stream, "mem"));
        ASSERT_NE(clip, nullptr);
        std::uint8_t piece[240];
        std::uint32_t count = 0, tenths = 0;
        ASSERT_EQ(clip->ReadFrameTimed(piece, count, tenths), CLIPERR_NONE); // the stream now stands after a block
        stream->fail = true;
        EXPECT_EQ(seek(*clip), CLIPERR_IO) << name;
        count = 0;
        // After the failed seek neither a frame read nor a raw read may return bytes from where
        // the stream stood.
        EXPECT_NE(clip->ReadFrameTimed(piece, count, tenths), CLIPERR_NONE) << name;
        EXPECT_EQ(count, 0u) << name;
        std::uint8_t raw[16];
        EXPECT_EQ(clip->ReadRawData(raw, sizeof raw), 0) << name;
    }
}

// Takes writes without keeping their data: a written file of any size, in no space. Writes of
// up to 64 bytes (fields, headers, tables) are kept and read back; larger ones read as zeros
// and their buffers are never read.
class SinkStream : public CByteStream {
public:
    // Opening by path always fails; these tests attach the stream instead.
    ClipError Create(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Open(const char*, std::uint16_t) override { return CLIPERR_OPEN; }
    ClipError Close() override { return CLIPERR_NONE; }
    ClipError Seek(std::int64_t offset, std::uint16_t origin) override {
        // Any origin other than QD_SEEK_CUR or QD_SEEK_END counts from 0; a position past m_size
        // is allowed and does not grow the size.
        const std::int64_t base = origin == QD_SEEK_CUR ? m_position : origin == QD_SEEK_END ? m_size : 0;
        // A result below zero is refused and leaves m_position unchanged.
        if (base + offset < 0) return CLIPERR_IO;
        m_position = base + offset;
        return CLIPERR_NONE;
    }
    std::int64_t Tell() override { return m_position; }
    std::int32_t Read(void* buffer, std::uint32_t count) override {
        // Only bytes before m_size are returned; at or past the end n is 0.
        const std::int64_t n = std::min<std::int64_t>(count, std::max<std::int64_t>(m_size - m_position, 0));
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::int64_t i = 0; i < n; ++i) {
            const auto kept = m_kept.find(m_position + i);
            // Offsets with no kept byte read as zero, standing for the large writes whose contents
            // were dropped.
            out[i] = kept != m_kept.end() ? kept->second : 0;
        }
        m_position += n;
        return static_cast<std::int32_t>(n);
    }
    std::int32_t Write(const void* buffer, std::uint32_t count) override {
        // Clamped so the count fits the int32 return: a write of 3000000000 reports 2147483647.
        if (count > INT32_MAX) count = INT32_MAX;
        const auto* in = static_cast<const std::uint8_t*>(buffer);
        // Kept bytes in the overwritten range, m_position up to but not including m_position +
        // count, are dropped first, so a rewritten header cannot mix old and new bytes.
        m_kept.erase(m_kept.lower_bound(m_position), m_kept.lower_bound(m_position + count));
        // Only writes of 64 bytes or fewer are kept; larger ones only move the position.
        if (count <= 64) {
            for (std::uint32_t i = 0; i < count; ++i) m_kept[m_position + i] = in[i];
        }
        m_position += count;
        // The size only grows, so writing back over the header leaves the file length as it was.
        m_size = std::max(m_size, m_position);
        return static_cast<std::int32_t>(count);
    }
    ClipError Rewind() override { return Seek(0, QD_SEEK_SET); }
    std::uint16_t GetHandle() override { return 0xFFFF; }

private:
    // Sparse map from file offset to kept byte; it stays small however far the file reaches.
    std::map<std::int64_t, std::uint8_t> m_kept;
    std::int64_t m_position = 0;
    std::int64_t m_size = 0;
};

// Writes n data bytes in the largest pieces a write takes; false at the first refusal.
bool WriteDataBytes(CClipFile& clip, std::uint64_t n) {
    // One zeroed 64-byte source serves every piece, since SinkStream reads no buffer of a larger
    // write.
    static const std::uint8_t small[64] = {};
    while (n != 0) {
        // Pieces are capped at INT32_MAX because WriteData returns an int32: UINT32_MAX - 1 =
        // 4294967294 goes as exactly two pieces of 2147483647.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, INT32_MAX));
        // A short or negative return stops the loop with false.
        if (clip.WriteData(small, piece) != static_cast<std::int32_t>(piece)) return false;
        n -= piece;
    }
    return true;
}

// A version 3 writer on a SinkStream fills a data part of 4294967295 bytes without storing it; the
// writes below add up to exactly UINT32_MAX.
TEST(DataRoom, Version3CountsUpTo4GiBLessOneAndRefusesAByteMore) {
    CClipFile3 writer;
    auto* sink = new SinkStream;
    writer.AttachStream(sink);
    ASSERT_EQ(writer.WriteFileStart(), CLIPERR_NONE);
    ASSERT_EQ(writer.WriteHeader(), CLIPERR_NONE);
    ASSERT_EQ(writer.SeekToDataStart(), CLIPERR_NONE);
    // Where the data begins, so the checks below can tell whether a refused write moved the
    // stream.
    const std::int64_t dataStart = sink->Tell();
    EXPECT_EQ(writer.GetDataRoom(), UINT32_MAX);
    ASSERT_TRUE(WriteDataBytes(writer, UINT32_MAX - 1));
    const std::uint8_t two[2] = {5, 6};
    EXPECT_EQ(writer.WriteData(two, 2), -1); // refused whole: nothing reaches the file
    EXPECT_EQ(sink->Tell(), dataStart + UINT32_MAX - 1);
    // One byte still fits and brings the data to UINT32_MAX.
    EXPECT_EQ(writer.WriteData(two, 1), 1);
    EXPECT_EQ(writer.GetDataRoom(), 0u);
    EXPECT_EQ(writer.WriteData(two, 1), -1);
    // Writes the final length into the header, a small write that SinkStream keeps for the reader.
    ASSERT_EQ(writer.PatchDataLength(), CLIPERR_NONE);

    // DetachStream hands the same sink to the reader, which parses the kept header bytes.
    std::unique_ptr<CClipFile> reader(OpenStreamForReading(writer.DetachStream(), "sink"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetDataLength(), UINT32_MAX);
}

TEST(DataRoom, Version4KeepsTheChunkTableWithinA32BitOffset) {
    CClipFile4 writer;
    auto* sink = new SinkStream;
    writer.AttachStream(sink);
    ASSERT_EQ(writer.WriteFileStart(), CLIPERR_NONE);
    ASSERT_EQ(writer.BeginChunk(kChunkTagQd4), CLIPERR_NONE);
    ASSERT_EQ(writer.WriteHeader(), CLIPERR_NONE);
    ASSERT_EQ(writer.SeekToDataStart(), CLIPERR_NONE);
    // The padded chunk ends, and the table starts, at the last offset that is a multiple of 4.
    const std::uint32_t room = static_cast<std::uint32_t>(0xFFFFFFFCu - sink->Tell());
    // Room counts from the data start to that offset: a data start of 100 would give 4294967292 -
    // 100 = 4294967192.
    EXPECT_EQ(writer.GetDataRoom(), room);
    ASSERT_TRUE(WriteDataBytes(writer, room));
    const std::uint8_t one = 1;
    EXPECT_EQ(writer.WriteData(&one, 1), -1);
    ASSERT_EQ(writer.EndChunk(), CLIPERR_NONE);
    ASSERT_EQ(writer.PatchDataLength(), CLIPERR_NONE);
    // The table is written after the chunk is closed, so it starts at the padded chunk's end.
    ASSERT_EQ(writer.WriteChunkTable(), CLIPERR_NONE);

    std::unique_ptr<CClipFile> reader(OpenStreamForReading(writer.DetachStream(), "sink"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetDataLength(), room);
    // Goes in as 8 and receives the offset of the table chunk found.
    std::uint32_t table = 8;
    ASSERT_EQ(reader->FindChunk(kChunkTagTable, table), CLIPERR_NONE);
    // 4294967292, still inside a 32-bit offset.
    EXPECT_EQ(table, 0xFFFFFFFCu);
    // The table's last entry names the table itself.
    CByteStream& s = *reader->Stream();
    // Reads the 8 bytes that lie 16 past the table start, through the reader's own stream.
    const std::vector<std::uint8_t> entry = ReadAt(s, std::int64_t{table} + 16, 8);
    EXPECT_EQ(entry, (std::vector<std::uint8_t>{0x51, 0x64, 0x54, 0x43, 0xFF, 0xFF, 0xFF, 0xFC}));
}

} // namespace
