// Reading coded data in playing order, seeking by time and the time conversions.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFile4.h"

namespace {

using FilePtr = std::unique_ptr<CClipFile>;

// A success that hands out nothing would never end a read loop.
constexpr ClipError kStuck = 0xEEEE;

// Holds what ReadAll received: the size and reported tenths of each successful piece, all their
// bytes joined in order, and the error, count and time left by the call that ended the loop.
struct ReadResult {
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint32_t> tenths;
    Bytes bytes;
    // Stays kStuck unless a read returns an error, so a loop that stopped for any other reason
    // cannot pass as a clean end.
    ClipError end = kStuck;
    std::uint32_t endCount = 0;
    std::uint32_t endTenths = 0;
};

// Calls ReadFrameTimed until it fails, with cap as the requested count each time, and collects
// every piece in order. The time is preset to 12345 on each call so that a call that never writes
// it shows up as a wrong time. A success with a count of 0 returns with end still kStuck, and so
// does running out of the 20000 calls. Either way a test that expects CLIPERR_END fails instead of
// hanging.
ReadResult ReadAll(CClipFile& f, std::uint32_t cap) {
    ReadResult r;
    // Room for whatever one call hands out; the pieces these tests expect are at most a few
    // hundred bytes.
    std::vector<std::uint8_t> buffer(70000);
    for (int i = 0; i < 20000; ++i) {
        // The count goes in as the cap and comes back as the number of bytes written to the
        // buffer.
        std::uint32_t count = cap;
        std::uint32_t tenths = 12345;
        const ClipError e = f.ReadFrameTimed(buffer.data(), count, tenths);
        if (e != CLIPERR_NONE) {
            r.end = e;
            r.endCount = count;
            r.endTenths = tenths;
            return r;
        }
        if (count == 0) return r;
        r.sizes.push_back(count);
        r.tenths.push_back(tenths);
        // Only the first count bytes are valid for this piece; the rest of the buffer may hold
        // bytes from earlier calls.
        r.bytes.insert(r.bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return r;
}

// Expands (size, times) runs into a flat list: {{240, 14}, {20, 1}} gives fourteen 240s and then
// one 20, which is 3380 bytes in all.
std::vector<std::uint32_t> Repeat(std::initializer_list<std::pair<std::uint32_t, int>> runs) {
    std::vector<std::uint32_t> out;
    for (auto [size, times] : runs) out.insert(out.end(), static_cast<std::size_t>(times), size);
    return out;
}

// Each opened file gets a fresh name in the temporary directory (f0.qd, f1.qd, ...), so several
// files can be open at once in one test.
class Reading : public TempDirTest {
protected:
    // Uses EXPECT rather than ASSERT so it can still return, possibly null; every caller asserts
    // the pointer before using it.
    FilePtr Open(const Bytes& file) {
        const std::string path = MakeFile("f" + std::to_string(m_files++) + ".qd", file);
        FilePtr f(OpenFileForReading(path.c_str()));
        EXPECT_NE(f, nullptr) << "open: " << g_clipLastError;
        return f;
    }
    // Granularity defaults to 20, which the version 3 seek expectations below rely on.
    FilePtr OpenV3(std::uint32_t dataLength, const Bytes& data, std::uint32_t granularity = 20) {
        V3Fields f;
        f.dataLength = dataLength;
        f.granularity = granularity;
        return Open(V3File(f, data));
    }
    FilePtr OpenV4(V4Fields f, std::uint32_t dataLength, const Bytes& data) {
        f.dataLength = dataLength;
        return Open(V4File(f, data));
    }

    // Counts the files made so far in this test; it only feeds the names.
    int m_files = 0;
};

// One case for Version3Caps: the cap handed to ReadAll and the piece sizes that cap must produce.
struct CapCase {
    std::uint32_t cap;
    std::vector<std::uint32_t> sizes;
};

// Lets gtest print a case by its cap instead of dumping its vector.
void PrintTo(const CapCase& c, std::ostream* os) { *os << "cap " << c.cap; }

class Version3Caps : public Reading, public ::testing::WithParamInterface<CapCase> {};

// At most one unit, at most the cap, never bytes of two blocks in one call.
TEST_P(Version3Caps, PiecesFollowUnitsCapsAndBlocks) {
    // 3380 bytes are one full block of 2880 (twelve 240-byte units) plus 500 bytes, so every cap
    // meets a block edge partway through.
    const Bytes data = Pattern(3380);
    FilePtr f = OpenV3(3380, data);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    const ReadResult r = ReadAll(*f, GetParam().cap);
    EXPECT_EQ(r.sizes, GetParam().sizes);
    EXPECT_TRUE(r.bytes == data);
    EXPECT_EQ(r.end, CLIPERR_END);
    EXPECT_EQ(r.endCount, 0u);
    // At 100 bytes a tenth, 3380 bytes give 33 tenths, with the fraction dropped.
    EXPECT_EQ(r.endTenths, 33u); // the duration
    std::uint32_t done = 0;
    for (std::size_t i = 0; i < r.sizes.size(); ++i) {
        done += r.sizes[i];
        // With cap 100, the 29th piece is the 80 bytes that close the first block. It ends at byte
        // 2880, so it reports 28.
        ASSERT_EQ(r.tenths[i], done / 100) << i; // time of the next byte, 100 bytes a tenth
    }
    std::uint8_t buffer[300];
    std::uint32_t count = 50, tenths = 0;
    // Once at the end, further reads keep returning END with a count of 0 and the duration as the
    // time, instead of failing some other way.
    EXPECT_EQ(f->ReadFrameTimed(buffer, count, tenths), CLIPERR_END); // and keeps doing so
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(tenths, 33u);
    std::uint32_t actual = 99;
    // A seek to 0 must clear the end state; the second full read proves the file plays again from
    // its first byte.
    ASSERT_EQ(f->SeekTime(0, actual), CLIPERR_NONE); // a seek starts over
    EXPECT_EQ(actual, 0u);
    EXPECT_TRUE(ReadAll(*f, GetParam().cap).bytes == data);
}

// Cap 0 and caps above the unit both yield whole 240-byte units (14 x 240 + 20 = 3380). Cap 100
// gives 28 x 100 in the first block, then the 80 bytes left in it rather than crossing into the
// second block, then 5 x 100 for the last 500 bytes.
INSTANTIATE_TEST_SUITE_P(Caps, Version3Caps,
                         ::testing::Values(CapCase{0, Repeat({{240, 14}, {20, 1}})},
                                           CapCase{100, Repeat({{100, 28}, {80, 1}, {100, 5}})},
                                           CapCase{300, Repeat({{240, 14}, {20, 1}})},
                                           CapCase{2000, Repeat({{240, 14}, {20, 1}})}));

// Two interleaved blocks of 2736 bytes (twelve 228-byte units each) must come back in natural
// order, one unit per call when the cap is 0.
TEST_F(Reading, Version4InterleavedComesOutInPlayingOrder) {
    const Bytes natural = Pattern(2 * 2736, 5);
    FilePtr f = OpenV4(V4Fields{}, 2 * 2736, Interleave4(natural));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    ReadResult r = ReadAll(*f, 0);
    EXPECT_EQ(r.sizes, Repeat({{228, 24}}));
    EXPECT_TRUE(r.bytes == natural);
    EXPECT_EQ(r.end, CLIPERR_END);
    EXPECT_EQ(r.endTenths, 54u);
    // Piece i ends at byte (i + 1) x 228, so with i = 0 the time is 228 / 100 = 2, and the last of
    // the 24 ends at 5472, which is 54.
    for (std::size_t i = 0; i < r.tenths.size(); ++i) ASSERT_EQ(r.tenths[i], (i + 1) * 228 / 100) << i;

    // Rewinding with SeekToDataStart must also reset the read position inside the de-interleaved
    // block.
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    r = ReadAll(*f, 100);
    // A cap of 100 splits each 2736-byte block into 27 x 100 plus the 36 bytes left, never joining
    // bytes of two blocks.
    EXPECT_EQ(r.sizes, Repeat({{100, 27}, {36, 1}, {100, 27}, {36, 1}}));
    EXPECT_TRUE(r.bytes == natural);
}

TEST_F(Reading, Version4UninterleavedComesOutAsStored) {
    V4Fields fields;
    fields.interleaved = 0;
    const Bytes data = Pattern(3000, 9);
    FilePtr f = OpenV4(fields, 3000, data);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    const ReadResult r = ReadAll(*f, 0);
    // 3000 bytes are 13 x 228 = 2964 plus a last piece of 36. Unlike the interleaved case, the
    // partial trailing part is still read.
    EXPECT_EQ(r.sizes, Repeat({{228, 12}, {228, 1}, {36, 1}}));
    EXPECT_TRUE(r.bytes == data);
    EXPECT_EQ(r.end, CLIPERR_END);
}

// The name is used only as the gtest case name; the id is written into the header as the
// interleaver id.
struct NoInterleaverCase {
    const char* name;
    const char* id;
    std::uint16_t unitBytes;
    std::size_t dataBytes;
};

void PrintTo(const NoInterleaverCase& c, std::ostream* os) { *os << c.name; }

class NoInterleaver : public Reading, public ::testing::WithParamInterface<NoInterleaverCase> {};

// An id that names no interleaver, on data that is not interleaved: frames in order, a unit at a time,
// seeking by the twelve-unit block.
TEST_P(NoInterleaver, UninterleavedFileReadsInOrder) {
    const NoInterleaverCase& c = GetParam();
    V4Fields fields;
    fields.interleaverId = c.id;
    fields.interleaved = 0;
    fields.unitBytes = c.unitBytes;
    const Bytes data = Pattern(c.dataBytes, 4);
    FilePtr f = OpenV4(fields, static_cast<std::uint32_t>(c.dataBytes), data);
    ASSERT_NE(f, nullptr);
    // The seek unit is twelve units, whatever the id names.
    EXPECT_EQ(f->GetSeekUnit(), 12u * c.unitBytes);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    ReadResult r = ReadAll(*f, 0);
    // Full units, then the remainder if there is one: 5000 bytes in 228-byte units give 21 x 228 =
    // 4788 and then 212.
    std::vector<std::uint32_t> sizes(c.dataBytes / c.unitBytes, c.unitBytes);
    if (c.dataBytes % c.unitBytes != 0) sizes.push_back(static_cast<std::uint32_t>(c.dataBytes % c.unitBytes));
    EXPECT_EQ(r.sizes, sizes);
    EXPECT_TRUE(r.bytes == data);
    EXPECT_EQ(r.end, CLIPERR_END);

    std::uint32_t actual = 0;
    // At the 100 bytes a tenth these files play at, 2 tenths is byte 200, and reading resumes
    // there.
    ASSERT_EQ(f->SeekTime(2, actual), CLIPERR_NONE); // 200 bytes in
    EXPECT_EQ(actual, 2u);
    r = ReadAll(*f, 0);
    EXPECT_TRUE(r.bytes == Slice(data, 200, c.dataBytes));
    // dataBytes / 250 tenths is four fifths of the data at 100 bytes a tenth: 2 tenths for 500
    // bytes, 20 tenths (2000 bytes) for 5000. Only success is checked.
    EXPECT_EQ(f->SeekTime(static_cast<std::uint32_t>(c.dataBytes / 250), actual), CLIPERR_NONE); // 4/5 in
}

INSTANTIATE_TEST_SUITE_P(Ids, NoInterleaver,
                         ::testing::Values(NoInterleaverCase{"Int0", "Int0", 20, 500},
                                           NoInterleaverCase{"Int5", "Int5", 20, 500},
                                           NoInterleaverCase{"int4", "int4", 20, 500},
                                           NoInterleaverCase{"Xy", "Xy", 20, 500},
                                           NoInterleaverCase{"Int0In228ByteUnits", "Int0", 228, 5000},
                                           NoInterleaverCase{"Int5In228ByteUnits", "Int5", 228, 5000},
                                           NoInterleaverCase{"xyzIn228ByteUnits", "xyz", 228, 5000}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The parameter is the interleaver id written into a header that marks the data as interleaved.
class NoInterleaverForInterleavedData : public Reading, public ::testing::WithParamInterface<const char*> {};

// Interleaved data with no interleaver to put it back in order is refused, and so is interleaving.
TEST_P(NoInterleaverForInterleavedData, RefusesToRead) {
    V4Fields fields;
    fields.interleaverId = GetParam();
    fields.interleaved = 1;
    // Exactly one full block, so the refusal cannot come from a partial block.
    FilePtr f = OpenV4(fields, 2736, Pattern(2736));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    std::uint8_t buffer[4096];
    std::uint32_t count = 0, tenths = 0;
    // The refusal must hand out no bytes at all.
    EXPECT_EQ(f->ReadFrameTimed(buffer, count, tenths), CLIPERR_UNSUPPORTED);
    EXPECT_EQ(count, 0u);
    std::uint32_t actual = 0;
    EXPECT_EQ(f->SeekTime(0, actual), CLIPERR_UNSUPPORTED);
    std::uint8_t out[2736];
    // Going the other way, from natural order to interleaved order, is refused for the same file.
    EXPECT_EQ(f->InterleaveBlock(buffer, out), CLIPERR_UNSUPPORTED);
}

INSTANTIATE_TEST_SUITE_P(Ids, NoInterleaverForInterleavedData, ::testing::Values("Int0", "Int5", "int4", "Xy"));

// An open file keeps its interleaver when asked for one that does not exist.
TEST_F(Reading, SetInterleaverWithAnUnknownIdOnAnOpenFileReportsNoMemory) {
    FilePtr f = OpenV4(V4Fields{}, 0, Pattern(2736));
    ASSERT_NE(f, nullptr);
    // Cleared first, so the check below sees the value set by this call and not one left by
    // opening.
    g_clipLastError = 0;
    // The call reports CLIPERR_NOMEMORY and records it in g_clipLastError as well.
    EXPECT_EQ(f->SetInterleaver("Int0"), CLIPERR_NOMEMORY);
    EXPECT_EQ(g_clipLastError, CLIPERR_NOMEMORY);
}

// "Int3" has a geometry but moves no data, so interleaved data behind it cannot be read.
TEST_F(Reading, Int3InterleavedFileRefusesToRead) {
    V4Fields fields;
    fields.interleaverId = "Int3";
    fields.interleaved = 1;
    FilePtr f = OpenV4(fields, 2880, Pattern(2880));
    ASSERT_NE(f, nullptr);
    // The block size is still reported (2880) even though reading behind this id is refused.
    EXPECT_EQ(f->GetBlockBytes(), 2880u);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    std::uint8_t buffer[4096];
    std::uint32_t count = 0, tenths = 0;
    EXPECT_EQ(f->ReadFrameTimed(buffer, count, tenths), CLIPERR_UNSUPPORTED);
    EXPECT_EQ(count, 0u);
}

// A trailing part of a block is never de-interleaved: it ends the data.
TEST_F(Reading, Version4InterleavedPartialLastBlockEnds) {
    // One full block in natural order, followed by a 264-byte tail, so the data length is 2736 +
    // 264 = 3000.
    const Bytes natural = Pattern(2736, 14);
    Bytes stored = Interleave4(natural);
    const Bytes tail = Pattern(264, 15);
    stored.insert(stored.end(), tail.begin(), tail.end());
    FilePtr f = OpenV4(V4Fields{}, 3000, stored);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    const ReadResult r = ReadAll(*f, 0);
    // Only the 2736 bytes of the full block come out; the tail is never handed out.
    EXPECT_TRUE(r.bytes == natural) << r.bytes.size() << " bytes";
    EXPECT_EQ(r.end, CLIPERR_END);

    std::uint32_t actual = 0;
    // 28 tenths is byte 2800, past the last full block. Either return code is accepted, but the
    // read that follows must end.
    const ClipError seek = f->SeekTime(28, actual); // 2800 bytes: inside the partial block
    EXPECT_TRUE(seek == CLIPERR_NONE || seek == CLIPERR_END) << seek;
    std::uint8_t buffer[4096];
    std::uint32_t count = 0, tenths = 0;
    EXPECT_EQ(f->ReadFrameTimed(buffer, count, tenths), CLIPERR_END);
    EXPECT_EQ(count, 0u);
}

TEST_F(Reading, RawDataIsBoundedByTheDataLength) {
    const Bytes data = Pattern(3000, 16);
    Bytes file = V3File(
        [] {
            V3Fields f;
            f.dataLength = 3000;
            return f;
        }(),
        data);
    // The data length says 3000, so these trailing bytes must never be returned as data.
    file.insert(file.end(), 100, 0xEE); // bytes after the data area are not data
    FilePtr f = Open(file);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    Bytes buffer(8000);
    ASSERT_EQ(f->ReadRawData(buffer.data(), 1000), 1000);
    EXPECT_TRUE(Slice(buffer, 0, 1000) == Slice(data, 0, 1000));
    // Asked for 5000, it returns only the 2000 bytes left before the data length, then 0 on the
    // next call.
    ASSERT_EQ(f->ReadRawData(buffer.data(), 5000), 2000);
    EXPECT_TRUE(Slice(buffer, 0, 2000) == Slice(data, 1000, 3000));
    EXPECT_EQ(f->ReadRawData(buffer.data(), 5000), 0);
}

TEST_F(Reading, Version3SeekResumesAtTheGranule) {
    const Bytes data = Pattern(9000, 2);
    FilePtr f = OpenV3(9000, data);
    ASSERT_NE(f, nullptr);
    std::uint32_t actual = 0;
    // 75 tenths is byte 7500 at 100 bytes a tenth, and 7500 is a multiple of the granularity 20,
    // so the seek lands exactly.
    ASSERT_EQ(f->SeekTime(75, actual), CLIPERR_NONE);
    EXPECT_EQ(actual, 75u);
    const ReadResult r = ReadAll(*f, 0);
    ASSERT_FALSE(r.sizes.empty());
    // Only 1500 bytes remain after 7500, so the block read is 1500 bytes: six 240-byte units and
    // then 60.
    EXPECT_EQ(r.sizes, Repeat({{240, 6}, {60, 1}})); // one block of min(2880, 1500) bytes
    ASSERT_FALSE(r.tenths.empty());
    EXPECT_EQ(r.tenths[0], 77u); // the next byte is at 7740
    EXPECT_TRUE(r.bytes == Slice(data, 7500, 9000));
    EXPECT_EQ(r.end, CLIPERR_END);
}

// Four blocks, 10944 bytes. The duration is 10944 / 100 = 109.
TEST_F(Reading, Version4InterleavedSeekGoesToTheBlock) {
    const Bytes natural = Pattern(4 * 2736, 8);
    FilePtr f = OpenV4(V4Fields{}, 4 * 2736, Interleave4(natural));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetDuration(), 109u);
    std::uint32_t actual = 0;
    ASSERT_EQ(f->SeekTime(75, actual), CLIPERR_NONE); // 7480 bytes, rounded down to 5472
    // Interleaved data can only restart at a block edge: two blocks, 5472 bytes, which is 54
    // tenths.
    EXPECT_EQ(actual, 54u);
    const ReadResult r = ReadAll(*f, 0);
    EXPECT_TRUE(r.bytes == Slice(natural, 5472, 10944));
    ASSERT_FALSE(r.tenths.empty());
    // The first piece after the seek is one unit, ending at 5472 + 228 = 5700, which is 57.
    EXPECT_EQ(r.tenths[0], (5472u + 228u) / 100);
    EXPECT_EQ(r.end, CLIPERR_END);
}

TEST_F(Reading, Version4UninterleavedSeekGoesToTheGranule) {
    V4Fields fields;
    fields.interleaved = 0;
    const Bytes data = Pattern(10944, 6);
    FilePtr f = OpenV4(fields, 10944, data);
    ASSERT_NE(f, nullptr);
    std::uint32_t actual = 0;
    ASSERT_EQ(f->SeekTime(75, actual), CLIPERR_NONE);
    // The byte offset matches the first table row (7480), and 7480 at 100 bytes a tenth is 74.
    EXPECT_EQ(actual, 74u);
    const ReadResult r = ReadAll(*f, 0);
    EXPECT_TRUE(r.bytes == Slice(data, 7480, 10944));
}

TEST_F(Reading, SeekAtOrBeyondTheDurationEnds) {
    FilePtr v3 = OpenV3(9000, Pattern(9000));
    FilePtr v4 = OpenV4(V4Fields{}, 4 * 2736, Pattern(4 * 2736));
    ASSERT_NE(v3, nullptr);
    ASSERT_NE(v4, nullptr);
    for (CClipFile* f : {v3.get(), v4.get()}) {
        const std::uint32_t duration = f->GetDuration();
        // Checks the duration itself, one past it, and a far larger time; each must return END
        // with the duration as the time.
        for (std::uint32_t t : {duration, duration + 1, 100000u}) {
            std::uint32_t actual = 0;
            EXPECT_EQ(f->SeekTime(t, actual), CLIPERR_END) << t;
            EXPECT_EQ(actual, duration);
            std::uint8_t buffer[4096];
            std::uint32_t count = 0, tenths = 0;
            EXPECT_EQ(f->ReadFrameTimed(buffer, count, tenths), CLIPERR_END);
            EXPECT_EQ(count, 0u);
        }
    }
}

// Offset and actual are the expected results of TimeToOffset for the other fields; tenths is the
// time asked for.
struct OffsetCase {
    std::uint16_t unitBytes;
    std::uint32_t granularity;
    std::uint32_t dataLength;
    std::uint32_t bytesPerMinute;
    std::uint32_t tenths;
    std::uint32_t offset;
    std::uint32_t actual;
};

void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.unitBytes << "-byte units, " << c.tenths << " tenths"; }

class TimeToOffsetCases : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(TimeToOffsetCases, Example) {
    const OffsetCase& c = GetParam();
    // Built without a file, so each input is set directly through its setter.
    CClipFile4 f;
    f.SetInterleaveParams(12, c.unitBytes, 0);
    f.SetGranularity(c.granularity);
    f.SetDataLength(c.dataLength);
    // Preset so a call that never writes actual cannot match the expected value.
    std::uint32_t actual = 999;
    EXPECT_EQ(f.TimeToOffset(c.bytesPerMinute, c.tenths, actual), c.offset);
    EXPECT_EQ(actual, c.actual);
}

// Row 4 shows clamping: 7500 bytes is past the data length of 5000, so the offset is 5000 and the
// time is 50. A rate of 0 gives 0 and 0. At 24000 bytes a minute (40 a tenth), 10 tenths is 400.
INSTANTIATE_TEST_SUITE_P(Table, TimeToOffsetCases,
                         ::testing::Values(OffsetCase{228, 20, 100000, 60000, 75, 7480, 74},
                                           OffsetCase{240, 20, 100000, 60000, 75, 7500, 75},
                                           OffsetCase{228, 20, 100000, 0, 75, 0, 0},
                                           OffsetCase{240, 20, 5000, 60000, 75, 5000, 50},
                                           OffsetCase{240, 20, 100000, 60000, 0, 0, 0},
                                           OffsetCase{20, 20, 100000, 24000, 10, 400, 10}));

TEST(TimeConversions, BytesToTimeAndDuration) {
    CClipFile4 f;
    EXPECT_EQ(f.BytesToTime(7480, 60000), 74u);
    EXPECT_EQ(f.BytesToTime(5472, 60000), 54u);
    EXPECT_EQ(f.BytesToTime(0, 60000), 0u);
    // A rate of 0 gives 0 rather than dividing by zero.
    EXPECT_EQ(f.BytesToTime(7480, 0), 0u);
    f.SetDataLength(5472);
    f.SetBytesPerMinute(60000);
    EXPECT_EQ(f.ComputeDuration(), 54u);
    f.SetBytesPerMinute(0);
    EXPECT_EQ(f.ComputeDuration(), 0u);
    // 10 tenths give 8000 samples, 800 per tenth, whatever the file's settings.
    EXPECT_EQ(f.TimeToSamples(10), 8000u);
    EXPECT_EQ(f.TimeToSamples(0), 0u);
}

// The rate per tenth is a float; durations are computed in double. Odd rates show the difference
// from plain integer arithmetic.
TEST(TimeConversions, ExactArithmetic) {
    CClipFile4 f;
    EXPECT_EQ(f.BytesToTime(35, 7000), 3u); // 35 / float(11.666..) in double would give 2.99..
    f.SetDataLength(21);
    f.SetBytesPerMinute(7);
    // 600 / 7 tenths per byte, times 21 bytes, comes to just under 1800 in double, so the duration
    // truncates to 1799.
    EXPECT_EQ(f.ComputeDuration(), 1799u); // (600.0 / 7) x 21 = 1799.99..
    f.SetInterleaveParams(12, 228, 0);
    f.SetGranularity(1);
    f.SetDataLength(100000);
    std::uint32_t actual = 0;
    // 7500 / 228 x 228 in double falls just below 7500. With granularity 1 nothing rounds it
    // further, so 7499 survives. With granularity 20 it becomes the 7480 of the table.
    EXPECT_EQ(f.TimeToOffset(60000, 75, actual), 7499u); // (7500 / 228) x 228 in double
    EXPECT_EQ(actual, 74u);
}

// A granularity, unit size or rate of 0 in a header never divides by zero.
TEST(TimeConversions, ZeroDivisorsInTimeToOffset) {
    // Each pair zeroes the unit size, the granularity or both. Only bounds are checked, because no
    // single result is defined.
    for (auto [unitBytes, granularity] : {std::pair<std::uint16_t, std::uint32_t>{0, 20}, {228, 0}, {0, 0}}) {
        CClipFile4 f;
        f.SetInterleaveParams(12, unitBytes, 0);
        f.SetGranularity(granularity);
        f.SetDataLength(100000);
        std::uint32_t actual = 999;
        const std::uint32_t offset = f.TimeToOffset(60000, 75, actual);
        EXPECT_LE(offset, 7500u) << unitBytes << " " << granularity;
        EXPECT_LE(actual, 75u);
    }
}

TEST_F(Reading, ZeroDivisorsInFiles) {
    std::uint32_t actual = 0;
    // Version 3, granularity 0.
    FilePtr v3 = OpenV3(3000, Pattern(3000), 0);
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->SeekTime(5, actual), CLIPERR_NONE);
    EXPECT_LE(actual, 5u);
    // Version 4, unit bytes 0: uninterleaved, and interleaved with no interleaver.
    for (auto [id, interleaved] : {std::pair<const char*, std::uint8_t>{"Int4", 0}, {"Int0", 1}, {"Int0", 0}}) {
        V4Fields fields;
        fields.unitBytes = 0;
        fields.interleaverId = id;
        fields.interleaved = interleaved;
        FilePtr v4 = OpenV4(fields, 1000, Pattern(1000));
        ASSERT_NE(v4, nullptr);
        v4->SeekTime(5, actual);
        std::uint8_t buffer[4096];
        std::uint32_t count = 0, tenths = 0;
        v4->ReadFrameTimed(buffer, count, tenths);
        EXPECT_LE(count, 1000u);
    }
    // Rate 0: duration 0, every seek is at the end.
    V4Fields fields;
    fields.bytesPerMinute = 0;
    FilePtr v4 = OpenV4(fields, 2736, Pattern(2736));
    ASSERT_NE(v4, nullptr);
    EXPECT_EQ(v4->GetDuration(), 0u);
    // With duration 0, even time 0 is at or beyond the duration, so the seek ends.
    EXPECT_EQ(v4->SeekTime(0, actual), CLIPERR_END);
    EXPECT_EQ(actual, 0u);
}

// A file that ends before its data length: only bytes that were read are handed out, then the end;
// what follows the played bytes can only be the file's own stale bytes, never left-over buffer.
TEST_F(Reading, FileShorterThanItsDataLength) {
    // Played is what must come out first. staleBytes is how many further bytes of 0x55 may follow
    // them.
    struct ShortCase {
        const char* name;
        Bytes file;
        Bytes played;
        std::size_t staleBytes; // 0x55 bytes the file holds after the played ones
    };
    std::vector<ShortCase> cases;
    {
        V3Fields fields;
        fields.dataLength = 6000;
        const Bytes present = Pattern(3000, 11);
        // The header claims 6000 bytes of data, but only 3000 follow it.
        cases.push_back({"Version3", V3File(fields, present), present, 0});
    }
    {
        V4Fields fields;
        fields.interleaved = 0;
        fields.dataLength = 5472;
        const Bytes present = Pattern(3000, 12);
        ByteBuilder b; // no padding, no table: the file just stops
        // Header and length field are written as for full data, but only 3000 of the 5472 data
        // bytes follow.
        b.Raw(Preamble()).Raw(".qd4").U32(57 + 5472).Raw(V4Header(fields)).Raw(present);
        cases.push_back({"Version4Uninterleaved", b.Get(), present, 0});
    }
    {
        V4Fields fields;
        fields.dataLength = 2 * 2736;
        const Bytes natural = Pattern(2736, 13);
        ByteBuilder b;
        b.Raw(Preamble()).Raw(".qd4").U32(57 + 2 * 2736).Raw(V4Header(fields));
        // One real block, then 1000 filler bytes of 0x55 where a second 2736-byte block should be.
        // Any bytes handed out past the first block can only be these.
        b.Raw(Interleave4(natural)).Raw(Bytes(1000, 0x55));
        cases.push_back({"Version4Interleaved", b.Get(), natural, 1000});
    }
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.name);
        FilePtr f = Open(c.file);
        ASSERT_NE(f, nullptr);
        // Each cap starts from a rewind, so the second pass also tests a rewind after reaching the
        // end.
        for (std::uint32_t cap : {0u, 100u}) {
            ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
            const ReadResult r = ReadAll(*f, cap);
            const std::size_t played = c.played.size();
            ASSERT_GE(r.bytes.size(), played) << "cap " << cap;
            EXPECT_TRUE(Slice(r.bytes, 0, played) == c.played) << "cap " << cap << ": " << r.bytes.size() << " bytes";
            // Anything beyond the played bytes is bounded by the stale bytes the file really
            // holds, so reused buffer contents cannot pass.
            EXPECT_LE(r.bytes.size(), played + c.staleBytes) << cap;
            for (std::size_t i = played; i < r.bytes.size(); ++i)
                ASSERT_EQ(r.bytes[i], 0x55) << "stale byte at " << i << ", cap " << cap;
            EXPECT_EQ(r.end, CLIPERR_END) << cap;
            // The final call must hand out nothing along with END.
            EXPECT_EQ(r.endCount, 0u) << cap;
        }
    }
}

} // namespace
