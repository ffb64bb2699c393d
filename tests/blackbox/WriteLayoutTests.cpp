// Files written through the library's write sequence, compared byte for byte with files built by hand.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ClipWriting.h"
#include "Fixtures.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"

namespace {

using FilePtr = std::unique_ptr<CClipFile>;

struct V4Case {
    const char* name;
    std::string title;
    std::size_t dataLength;
    std::size_t fileSize; // expected length of the whole file
};

void PrintTo(const V4Case& c, std::ostream* os) { *os << c.name; }

class V4WriteLayout : public TempDirTest, public ::testing::WithParamInterface<V4Case> {};

// Writes a clip through the library, then builds the same file by hand with V4File and requires
// the two to agree byte for byte.
TEST_P(V4WriteLayout, MatchesHandBuiltFile) {
    const V4Case& c = GetParam();
    const Bytes data = Pattern(c.dataLength, 7);
    const std::string path = PathOf("out.qd");
    {
        FilePtr f(CreateFileForWriting(path.c_str(), 4));
        ASSERT_NE(f, nullptr);
        // These settings must equal the V4Fields defaults, because the expected file below sets
        // only the title and data length; FreshVersion4 shows that a fresh object does not have
        // these values.
        f->SetCodec(2, "28_8");
        f->SetGranularity(20);
        f->SetBytesPerMinute(60000);
        f->SetBytesPerMinute2(60000);
        f->SetInterleaved(1);
        ASSERT_EQ(f->SetInterleaver("Int4"), CLIPERR_NONE);
        ASSERT_EQ(f->SetTitle(c.title.c_str()), CLIPERR_NONE);
        ASSERT_NO_FATAL_FAILURE(WriteWholeClip(*f, data, 2736));
    }
    V4Fields fields;
    fields.title = c.title;
    fields.dataLength = static_cast<std::uint32_t>(c.dataLength);
    const Bytes expected = V4File(fields, data);
    // Checks the hand builder against the figure in the case table first, so a builder mistake
    // cannot pass by matching an equally wrong writer.
    ASSERT_EQ(expected.size(), c.fileSize); // the hand-built file itself has the documented length
    const Bytes written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), expected.size());
    // Comparing the first 80 and last 30 bytes as hex shows a readable difference in the header or
    // table before the full comparison. Every case is 100 bytes or more, so both slices are in
    // range.
    EXPECT_EQ(Hex(Bytes(written.begin(), written.begin() + 80)), Hex(Bytes(expected.begin(), expected.begin() + 80)));
    EXPECT_EQ(Hex(Bytes(written.end() - 30, written.end())), Hex(Bytes(expected.end() - 30, expected.end())));
    EXPECT_TRUE(written == expected);
}

// ThreePadBytes: an empty title gives the 57-byte header, so data starts at 16 + 57 = 73 and needs
// 3 bytes to reach 76, a multiple of 4. NoPadding: "Tom" makes the header 60, and 16 + 60 + 5472 =
// 5548 is already aligned. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, V4WriteLayout,
                         ::testing::Values(
                             // H = 58, data at 74, two Int4 blocks end at 5546, 2 bytes padding, table at 5548.
                             V4Case{"OneLetterTitleTwoBlocks", "T", 5472, 5572},
                             // Data ends on a multiple of 4: no padding.
                             V4Case{"NoPadding", "Tom", 5472, 16 + 60 + 5472 + 24},
                             // Only the 58-byte header in the chunk: 2 padding bytes, chunk size 60.
                             V4Case{"HeaderOnly", "T", 0, 16 + 58 + 2 + 24},
                             V4Case{"ThreePadBytes", "", 0, 16 + 57 + 3 + 24}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Checks the hand builder alone against figures read off the example file, so the parameterised
// test can trust it.
TEST(V4WriteLayoutFacts, ExampleFileFigures) {
    // The 5572-byte example file: a one-letter title and 5472 data bytes, its figures read off by hand.
    V4Fields fields;
    fields.title = "T";
    fields.dataLength = 5472;
    const Bytes file = V4File(fields, Bytes(5472, 0));
    ASSERT_EQ(file.size(), 5572u);
    // 0x159C = 5532 = 58 header + 5472 data + 2 padding. The big-endian chunk size sits in the
    // last four preamble bytes.
    EXPECT_EQ(Hex(Bytes(file.begin() + 12, file.begin() + 16)), "00 00 15 9C "); // chunk size 5532
    // The header starts at 16, and its length field sits 4 bytes into it, matching the 0x39 = 57
    // seen at that spot in FreshVersion4.
    EXPECT_EQ(Hex(Bytes(file.begin() + 20, file.begin() + 22)), "00 3A ");       // H = 58
    // Offsets 5546 and 5547 are the two zero padding bytes after the data. The table then starts
    // at 5548 with the bytes shown.
    EXPECT_EQ(Hex(Bytes(file.begin() + 5546, file.begin() + 5556)), "00 00 51 64 54 43 00 00 00 10 ");
    // The file ends with the table's offset, 0x15AC = 5548.
    EXPECT_EQ(Hex(Bytes(file.end() - 4, file.end())), "00 00 15 AC "); // T = 5548
}

struct V3Case {
    const char* name;
    V3Fields fields;
    std::size_t dataLength;
    // Offset of the first data byte, which is also the length of everything before it, since a
    // version 3 file has no table after the data.
    std::size_t dataStart;
};

void PrintTo(const V3Case& c, std::ostream* os) { *os << c.name; }

class V3WriteLayout : public TempDirTest, public ::testing::WithParamInterface<V3Case> {};

// Drives the version 3 write sequence step by step instead of through WriteWholeClip. The header
// is written once as a placeholder and again after PatchDataLength has stored the real length.
TEST_P(V3WriteLayout, MatchesHandBuiltFile) {
    const V3Case& c = GetParam();
    const Bytes data = Pattern(c.dataLength, 3);
    const std::string path = PathOf("out.qd");
    {
        FilePtr f(CreateFileForWriting(path.c_str(), 3));
        ASSERT_NE(f, nullptr);
        f->SetCodec(c.fields.flavor, c.fields.codecId.c_str());
        f->SetBytesPerMinute(c.fields.bytesPerMinute);
        f->SetFlags(c.fields.flags);
        // Empty texts are left unset; the hand-built file uses the same fields, so either way the
        // two must agree.
        if (!c.fields.title.empty()) f->SetTitle(c.fields.title.c_str());
        if (!c.fields.author.empty()) f->SetAuthor(c.fields.author.c_str());
        if (!c.fields.copyright.empty()) f->SetCopyright(c.fields.copyright.c_str());
        if (!c.fields.streamTag.empty()) f->SetStreamTag(c.fields.streamTag.c_str());
        ASSERT_EQ(f->WriteFileStart(), CLIPERR_NONE);
        ASSERT_EQ(f->WriteHeader(), CLIPERR_NONE);
        ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
        // WriteData returns the byte count as a signed value; -1 is its failure result, as the
        // read-only test shows.
        ASSERT_EQ(f->WriteData(data.data(), static_cast<std::uint32_t>(data.size())),
                  static_cast<std::int32_t>(data.size()));
        // No chunks in version 3: refused, nothing written.
        EXPECT_EQ(f->BeginChunk(kChunkTagQd4), CLIPERR_UNSUPPORTED);
        EXPECT_EQ(f->EndChunk(), CLIPERR_UNSUPPORTED);
        ASSERT_EQ(f->PatchDataLength(), CLIPERR_NONE);
        EXPECT_EQ(f->WriteChunkTable(), CLIPERR_UNSUPPORTED);
        ASSERT_EQ(f->SeekToHeaderStart(), CLIPERR_NONE);
        ASSERT_EQ(f->WriteHeader(), CLIPERR_NONE);
    }
    V3Fields fields = c.fields;
    fields.dataLength = static_cast<std::uint32_t>(c.dataLength);
    const Bytes expected = V3File(fields, data);
    // A version 3 file is only the bytes before the data followed by the data itself.
    ASSERT_EQ(expected.size(), c.dataStart + c.dataLength);
    const Bytes written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(Hex(Bytes(written.begin(), written.begin() + static_cast<long>(c.dataStart))),
              Hex(Bytes(expected.begin(), expected.begin() + static_cast<long>(c.dataStart))));
    EXPECT_TRUE(written == expected);
}

// Fields not given here keep their V3Fields defaults, which the cases rely on for codec, rate and
// data length.
V3Fields V3With(std::string title, std::string author, std::string copyright, std::string tag, std::uint8_t flags) {
    V3Fields f;
    f.title = std::move(title);
    f.author = std::move(author);
    f.copyright = std::move(copyright);
    f.streamTag = std::move(tag);
    f.flags = flags;
    return f;
}

// With empty texts, data starts at 4 + 28 = 32, the 28-byte block of a fresh header. Each text
// then adds just its own length: 2 + 2 + 3 + 4 = 11 moves the data to 43.
INSTANTIATE_TEST_SUITE_P(Cases, V3WriteLayout,
                         ::testing::Values(
                             // B = 28, S = 24, data at 32.
                             V3Case{"EmptyTexts", V3With("", "", "", "", 0), 3000, 32},
                             V3Case{"WithTexts", V3With("Hi", "Me", "(c)", "LIVE", 3), 2881, 32 + 2 + 2 + 3 + 4}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class LongTexts : public TempDirTest, public ::testing::WithParamInterface<int> {};

// A text longer than a counted string holds is cut to 255 bytes where its count is written,
// so the fields after it stay where a reader looks for them.
TEST_P(LongTexts, CutTo255AndFieldsAfterStayReadable) {
    // Runs once for version 3 and once for version 4.
    const int version = GetParam();
    const std::string path = PathOf("long.qd");
    const std::string title(300, 'a');
    const std::string tag(400, 'b');
    const Bytes data = Pattern(40);
    {
        FilePtr f(CreateFileForWriting(path.c_str(), static_cast<std::uint16_t>(version)));
        ASSERT_NE(f, nullptr);
        // Version 3 uses flavor 1 with "lpcJ"; version 4 keeps the codec, rate and interleaver
        // that match the V4Fields defaults.
        f->SetCodec(version == 3 ? 1 : 2, version == 3 ? "lpcJ" : "28_8");
        f->SetGranularity(20);
        f->SetBytesPerMinute(60000);
        f->SetBytesPerMinute2(60000);
        f->SetFlags(3);
        if (version == 4) {
            f->SetInterleaved(1);
            ASSERT_EQ(f->SetInterleaver("Int4"), CLIPERR_NONE);
        }
        f->SetTitle(title.c_str());
        f->SetAuthor("Bob");
        f->SetStreamTag(tag.c_str());
        ASSERT_NO_FATAL_FAILURE(WriteWholeClip(*f, data));
    }
    // The expected files carry the texts already cut to 255, so any byte past 255 in the output
    // would shift every later offset.
    Bytes expected;
    if (version == 4) {
        V4Fields fields;
        fields.dataLength = 40;
        fields.flags = 3;
        fields.title = title.substr(0, 255);
        fields.author = "Bob";
        fields.streamTag = tag.substr(0, 255);
        expected = V4File(fields, data);
    } else {
        V3Fields fields = V3With(title.substr(0, 255), "Bob", "", tag.substr(0, 255), 3);
        fields.dataLength = 40;
        expected = V3File(fields, data);
    }
    const Bytes written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), expected.size());
    // Byte by byte, so a failure reports the first offset where the layouts part.
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "first difference at offset " << i;

    // Reading back proves each count matches the bytes after it. A wrong count would corrupt the
    // author, tag, flags and codec that follow the cut title.
    FilePtr r(OpenFileForReading(path.c_str()));
    ASSERT_NE(r, nullptr) << g_clipLastError;
    // 512 leaves room for 255 bytes plus a terminator.
    char text[512];
    r->GetTitle(text, sizeof text);
    EXPECT_EQ(std::string(text), title.substr(0, 255));
    r->GetAuthor(text, sizeof text);
    EXPECT_EQ(std::string(text), "Bob");
    r->GetStreamTag(text, sizeof text);
    EXPECT_EQ(std::string(text), tag.substr(0, 255));
    EXPECT_EQ(r->GetFlags(), 3);
    std::uint16_t flavor = 0;
    // Zero-filled so a four-character id is still terminated.
    char id[8] = {};
    r->GetCodec(flavor, id);
    EXPECT_STREQ(id, version == 3 ? "lpcJ" : "28_8");
    EXPECT_EQ(r->GetDataLength(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Versions, LongTexts, ::testing::Values(3, 4));

// A fresh version 4 object, given only a codec and interleaver, serialises to 57 bytes.
// Granularity, rate and interleaved stay 0 rather than the V4Fields defaults.
TEST(SerializedHeader, FreshVersion4) {
    CClipFile4 f;
    f.SetCodec(2, "28_8");
    ASSERT_EQ(f.SetInterleaver("Int4"), CLIPERR_NONE);
    std::uint16_t length = 0;
    std::unique_ptr<std::uint8_t[]> big(f.SerializeHeader(length, 0));
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(length, 57);
    V4Fields fields;
    fields.granularity = 0;
    fields.bytesPerMinute = 0;
    fields.interleaved = 0;
    EXPECT_EQ(Hex(Bytes(big.get(), big.get() + length)), Hex(V4Header(fields)));

    // With 1, the leading numeric fields come out least significant byte first (version 4, length
    // 0x39, flavor 2). Bytes 40 to 57 are identical in both forms, so only fields before offset 40
    // are reordered.
    std::unique_ptr<std::uint8_t[]> native(f.SerializeHeader(length, 1));
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(length, 57);
    const Bytes n(native.get(), native.get() + length);
    EXPECT_EQ(Hex(Bytes(n.begin(), n.begin() + 8)), "04 00 00 00 39 00 02 00 ");
    EXPECT_EQ(Hex(Bytes(n.begin() + 24, n.begin() + 40)), "0C 00 E4 00 00 00 00 00 00 00 40 1F 10 00 01 00 ");
    EXPECT_EQ(Hex(Bytes(n.begin() + 40, n.end())), Hex(Bytes(big.get() + 40, big.get() + 57)));
}

TEST(SerializedHeader, FreshVersion3) {
    CClipFile3 f;
    f.SetCodec(1, "lpcJ");
    std::uint16_t length = 0;
    // A fresh version 3 block is 28 bytes, and HeaderSize reports the same figure.
    std::unique_ptr<std::uint8_t[]> block(f.SerializeHeader(length, 0));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(length, 28);
    V3Fields fields;
    fields.bytesPerMinute = 0;
    EXPECT_EQ(Hex(Bytes(block.get(), block.get() + length)), Hex(V3Block(fields)));
    EXPECT_EQ(f.HeaderSize(), 28);
}

TEST(Preamble, BothVersions) {
    CClipFile4 f4;
    std::uint32_t size = 5532;
    // The argument goes in as the chunk size and comes back as the preamble length: 16 bytes for
    // version 4, ending with 5532 as 00 00 15 9C.
    std::unique_ptr<std::uint8_t[]> p4(f4.BuildPreamble(size));
    ASSERT_NE(p4, nullptr);
    ASSERT_EQ(size, 16u);
    EXPECT_EQ(Hex(Bytes(p4.get(), p4.get() + 16)), "2E 71 64 FD 00 04 00 00 2E 71 64 34 00 00 15 9C ");

    CClipFile3 f3;
    size = 5532;
    // Version 3 has no chunk, so its preamble is the 4-byte signature alone, whatever size was
    // passed in.
    std::unique_ptr<std::uint8_t[]> p3(f3.BuildPreamble(size));
    ASSERT_NE(p3, nullptr);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(Hex(Bytes(p3.get(), p3.get() + 4)), "2E 71 64 FD ");
}

class Writing : public TempDirTest {};

// Before any data is written, GetBytesWritten returns the stored data length. Once data goes out,
// it returns the running count, 60 + 40 = 100, and PatchDataLength copies that count into the data
// length.
TEST_F(Writing, BytesWrittenRules) {
    FilePtr f(CreateFileForWriting(PathOf("w.qd").c_str(), 3));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->WriteFileStart(), CLIPERR_NONE);
    ASSERT_EQ(f->WriteHeader(), CLIPERR_NONE);
    f->SetDataLength(777);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    EXPECT_EQ(f->GetBytesWritten(), 777u); // nothing written yet: the data length
    const Bytes data = Pattern(100);
    ASSERT_EQ(f->WriteData(data.data(), 60), 60);
    ASSERT_EQ(f->WriteData(data.data() + 60, 40), 40);
    EXPECT_EQ(f->GetBytesWritten(), 100u);
    ASSERT_EQ(f->PatchDataLength(), CLIPERR_NONE);
    EXPECT_EQ(f->GetDataLength(), 100u);
    EXPECT_EQ(f->GetBytesWritten(), 100u);
}

// Every write on a file opened read-only fails with an I/O code; a failed data write is not counted.
TEST_F(Writing, WritesToAReadOnlyFileFail) {
    V4Fields fields;
    fields.dataLength = 100;
    const std::string path = MakeFile("ro.qd", V4File(fields, Pattern(100)));
    const Bytes before = ReadFileBytes(path);
    FilePtr f(OpenFileForReading(path.c_str()));
    ASSERT_NE(f, nullptr) << g_clipLastError;
    EXPECT_EQ(f->WriteFileStart(), CLIPERR_IO);
    EXPECT_EQ(f->BeginChunk(kChunkTagQd4), CLIPERR_IO);
    // Seeking works on a read-only file; only the writes fail.
    ASSERT_EQ(f->SeekToHeaderStart(), CLIPERR_NONE);
    EXPECT_EQ(f->WriteHeader(), CLIPERR_IO);
    ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
    const Bytes data = Pattern(10);
    EXPECT_EQ(f->WriteData(data.data(), 10), -1);
    EXPECT_EQ(f->GetBytesWritten(), 100u); // still nothing written: the data length
    EXPECT_EQ(f->WriteChunkTable(), CLIPERR_IO);
    EXPECT_EQ(f->PatchDataLength(), CLIPERR_IO);
    // Closing the reader before comparing shows that none of the refused writes reached the file.
    f.reset();
    EXPECT_TRUE(ReadFileBytes(path) == before);
}

TEST_F(Writing, Version3HeaderIsAlwaysWrittenAtTheStart) {
    const std::string path = PathOf("v3.qd");
    const Bytes data = Pattern(50);
    {
        FilePtr f(CreateFileForWriting(path.c_str(), 3));
        ASSERT_NE(f, nullptr);
        f->SetCodec(1, "lpcJ");
        f->SetBytesPerMinute(60000);
        ASSERT_EQ(f->WriteFileStart(), CLIPERR_NONE);
        ASSERT_EQ(f->WriteHeader(), CLIPERR_NONE);
        ASSERT_EQ(f->SeekToDataStart(), CLIPERR_NONE);
        ASSERT_EQ(f->WriteData(data.data(), 50), 50);
        ASSERT_EQ(f->PatchDataLength(), CLIPERR_NONE);
        // Without a seek, the rewritten header still lands at offset 0; otherwise the file would
        // not equal V3File.
        ASSERT_EQ(f->WriteHeader(), CLIPERR_NONE); // no SeekToHeaderStart
    }
    V3Fields fields;
    fields.dataLength = 50;
    EXPECT_TRUE(ReadFileBytes(path) == V3File(fields, data));
}

// An object with no stream treats seeking to the header as success.
TEST(InMemory, SeekToHeaderStartWithoutStream) {
    CClipFile4 f;
    EXPECT_EQ(f.SeekToHeaderStart(), CLIPERR_NONE);
}

// EndChunk is accepted only while a chunk is open, one per BeginChunk; before any chunk and after
// the pair it is refused.
TEST_F(Writing, EndChunkWithoutOpenChunkIsRefused) {
    const std::string path = PathOf("w.qd");
    FilePtr f(CreateFileForWriting(path.c_str(), 4));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->WriteFileStart(), CLIPERR_NONE);
    EXPECT_EQ(f->EndChunk(), CLIPERR_UNSUPPORTED);
    ASSERT_EQ(f->BeginChunk(kChunkTagQd4), CLIPERR_NONE);
    ASSERT_EQ(f->EndChunk(), CLIPERR_NONE);
    EXPECT_EQ(f->EndChunk(), CLIPERR_UNSUPPORTED);
}

TEST_F(Writing, CreateWithUnknownVersionLeavesEmptyFile) {
    const std::string path = PathOf("v5.qd");
    // Cleared first, so the check reads the code set by this call.
    g_clipLastError = 0;
    FilePtr f(CreateFileForWriting(path.c_str(), 5));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(g_clipLastError, CLIPERR_BADVERSION);
    // The file is created before the version is refused, and stays empty.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(Writing, CreateInMissingDirectoryFails) {
    FilePtr f(CreateFileForWriting(PathOf("no/such/dir.qd").c_str(), 4));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(g_clipLastError, CLIPERR_OPEN);
}

// A chunk whose size would lead the table walk back onto itself ends the walk with an error.
TEST_F(Writing, ChunkTableWalkThatDoesNotMoveForwardStops) {
    const std::string path = PathOf("loop.qd");
    FilePtr f(CreateFileForWriting(path.c_str(), 4));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->WriteFileStart(), CLIPERR_NONE);
    ByteBuilder junk;
    // The junk chunk sits at offset 8, so the walk's next position would be this chunk's own
    // start.
    junk.Raw("JUNK").U32(0xFFFFFFF8u); // 8 + 8 + size wraps to 8
    ASSERT_EQ(f->WriteData(junk.Get().data(), 8), 8);
    {
        LoopGuard guard(3);
        EXPECT_NE(f->WriteChunkTable(), CLIPERR_NONE);
    }
    f.reset();
    // Staying under 1000 bytes shows the failed walk wrote no run of repeated table entries.
    EXPECT_LT(std::filesystem::file_size(path), 1000u);
}

} // namespace
