// Headers that state more than they hold, texts longer than a count byte, chunk walks that
// would not move forward, and header values of 0 that callers divide by.
#include <gtest/gtest.h>

#include <memory>

#include "ClipBytes.h"
#include "TempDir.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFile4.h"
#include "qdclip/MemoryStream.h"

namespace {

// Hands a new CMemoryStream over the bytes to OpenStreamForReading; a null result means the open
// failed, and the tests then check g_clipLastError.
std::unique_ptr<CClipFile> Open(const std::vector<std::uint8_t>& bytes) {
    return std::unique_ptr<CClipFile>(OpenStreamForReading(new CMemoryStream(bytes.data(), bytes.size()), "mem"));
}

} // namespace

// Each stated length ends before the last field: 6 covers only the version words, 30 ends among
// the fixed fields, and 42 ends inside the interleaver id whose count byte is at 40. Every cut
// must fail with CLIPERR_IO, while the uncut header opens, so only the stated length decides.
TEST(HeaderBounds, AVersion4HeaderShorterThanItsFieldsFailsToOpen) {
    V4Fields fields;
    fields.title = "A title";
    const Bytes header = V4Header(fields);
    struct Case {
        const char* what;
        std::uint16_t statedLength;
    } cases[] = {
        {"only the version words", 6},
        {"ends inside the fixed fields", 30},
        {"ends inside the interleaver id", 42},
        {"ends inside the title", static_cast<std::uint16_t>(header.size() - 2)},
        {"ends one byte early", static_cast<std::uint16_t>(header.size() - 1)},
    };
    for (const Case& c : cases) {
        V4Fields cut = fields;
        // Only the stated length differs from the header that opens.
        cut.statedLength = c.statedLength;
        auto file = Open(V4Wrap(V4Header(cut), {}));
        EXPECT_FALSE(file) << c.what;
        EXPECT_EQ(g_clipLastError, CLIPERR_IO) << c.what;
    }
    EXPECT_TRUE(Open(V4Wrap(header, {})));
}

// The block runs from the version word at offset 4 to the codec id. Dropping 5 bytes removes the
// codec id's count byte and its four characters, so the file opens with flags kept and an empty
// id; dropping 6 also loses the flags byte, which then reads 0. Ending 2 bytes early cuts into the
// codec id and fails; length 20 ends at offset 24, inside "Title", whose count byte is at 22.
TEST(HeaderBounds, AVersion3BlockShorterThanItsFieldsFailsToOpenButMayEndBeforeFlagsOrCodecId) {
    V3Fields fields;
    fields.title = "Title";
    fields.flags = CLIPFLAG_SELECTIVE_RECORD;
    const std::vector<std::uint8_t> whole = V3File(fields, {});
    const std::uint16_t block = static_cast<std::uint16_t>(whole.size() - 4); // version word to codec id
    struct Case {
        const char* what;
        std::uint16_t blockLength;
        bool opens;
        std::uint8_t flags;
        const char* codecId;
    } cases[] = {
        {"whole", block, true, CLIPFLAG_SELECTIVE_RECORD, "lpcJ"},
        {"ends after the flags", static_cast<std::uint16_t>(block - 5), true, CLIPFLAG_SELECTIVE_RECORD, ""},
        {"ends after the stream tag", static_cast<std::uint16_t>(block - 6), true, 0, ""},
        {"ends inside the codec id", static_cast<std::uint16_t>(block - 2), false, 0, ""},
        {"ends inside the title", 20, false, 0, ""},
        {"ends inside the fixed fields", 10, false, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = whole;
        // The word at offset 6 counts bytes after itself, while blockLength counts from offset 4,
        // hence the 4 subtracted.
        bytes[6] = static_cast<std::uint8_t>((c.blockLength - 4) >> 8);
        bytes[7] = static_cast<std::uint8_t>(c.blockLength - 4);
        auto file = Open(bytes);
        ASSERT_EQ(static_cast<bool>(file), c.opens) << c.what;
        if (!file) {
            EXPECT_EQ(g_clipLastError, CLIPERR_IO) << c.what;
            continue;
        }
        std::uint16_t flavor;
        char id[5];
        file->GetCodec(flavor, id);
        EXPECT_EQ(file->GetFlags(), c.flags) << c.what;
        EXPECT_STREQ(id, c.codecId) << c.what;
    }
}

TEST(HeaderBounds, TextsLongerThanACountByteAreCutAndTheFieldsAfterThemStayReadable) {
    TempDir dir;
    const std::string path = dir.File("long.qd");
    const std::string longTitle(300, 't'), longAuthor(256, 'a');
    for (std::uint16_t version : {std::uint16_t{3}, std::uint16_t{4}}) {
        {
            std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), version));
            ASSERT_TRUE(file);
            file->SetTitle(longTitle.c_str());
            file->SetAuthor(longAuthor.c_str());
            file->SetCopyright("(c)");
            file->SetStreamTag(std::string(1000, 's').c_str());
            file->SetCodec(1, "lpcJ");
            file->SetFlags(CLIPFLAG_VELLUTO);
            ASSERT_EQ(file->WriteFileStart(), CLIPERR_NONE);
            if (version == 4) {
                ASSERT_EQ(file->BeginChunk(kChunkTagQd4), CLIPERR_NONE);
            }
            ASSERT_EQ(file->WriteHeader(), CLIPERR_NONE);
            if (version == 4) {
                ASSERT_EQ(file->EndChunk(), CLIPERR_NONE);
            }
            ASSERT_EQ(file->PatchDataLength(), CLIPERR_NONE);
        }
        std::unique_ptr<CClipFile> file(OpenFileForReading(path.c_str()));
        ASSERT_TRUE(file) << "version " << version << ": " << g_clipLastError;
        char text[400];
        file->GetTitle(text, sizeof text);
        EXPECT_EQ(std::string(text), std::string(255, 't'));
        file->GetAuthor(text, sizeof text);
        EXPECT_EQ(std::string(text), std::string(255, 'a'));
        file->GetCopyright(text, sizeof text);
        EXPECT_STREQ(text, "(c)");
        std::uint16_t flavor;
        char id[5];
        file->GetCodec(flavor, id);
        EXPECT_STREQ(id, "lpcJ");
        EXPECT_EQ(file->GetFlags(), CLIPFLAG_VELLUTO);
    }
}

// The open must end with CLIPERR_NOCHUNK instead of walking on forever.
TEST(ChunkWalk, AChunkSizeThatWouldWrapThePositionEndsTheSearch) {
    ByteBuilder b;
    // A chunk at 8 whose size brings 8 + 8 + size round to 8 again in 32 bits.
    b.Raw(Preamble()).U32(0x41424344).U32(0xFFFFFFF0).Fill(32, 0);
    auto file = Open(b.Get());
    EXPECT_FALSE(file);
    EXPECT_EQ(g_clipLastError, CLIPERR_NOCHUNK);
}

// Closing no chunk leaves its size field at 0, and WriteChunkTable must then fail with CLIPERR_IO.
TEST(ChunkWalk, TheChunkTableWriterStopsAtAChunkThatRunsPastTheTable) {
    TempDir dir;
    const std::string path = dir.File("open-chunk.qd");
    std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), 4));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->WriteFileStart(), CLIPERR_NONE);
    ASSERT_EQ(file->BeginChunk(kChunkTagQd4), CLIPERR_NONE);
    ASSERT_EQ(file->WriteHeader(), CLIPERR_NONE);
    // The chunk is never closed, so its size still reads 0 and the walk lands inside the header.
    EXPECT_EQ(file->WriteChunkTable(), CLIPERR_IO);
}

// Each case sets one of granularity, bytes per minute or unit bytes to 0, or all three, over 3000
// data bytes. Seeking, time conversion and timed reads must return without dividing by zero,
// offsets stay within the data, and every successful read delivers bytes.
TEST(ZeroDivisors, HeaderValuesOfZeroNeverDivideAndReadsEnd) {
    struct Case {
        const char* what;
        std::uint32_t granularity, bytesPerMinute;
        std::uint16_t unitBytes;
    } cases[] = {
        {"granularity 0", 0, 60000, 228},
        {"bytes per minute 0", 20, 0, 228},
        {"unit bytes 0", 20, 60000, 0},
        {"all 0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        V4Fields fields;
        fields.granularity = c.granularity;
        fields.bytesPerMinute = c.bytesPerMinute;
        fields.unitBytes = c.unitBytes;
        fields.interleaved = 0;
        fields.dataLength = 3000;
        auto file = Open(V4File(fields, CountingBytes(3000)));
        ASSERT_TRUE(file) << c.what;
        std::uint32_t actual = 0;
        file->SeekTime(5, actual);
        std::uint32_t offsetActual = 0;
        EXPECT_LE(file->TimeToOffset(c.bytesPerMinute, 5, offsetActual), 3000u) << c.what;
        // 100 bytes at 60000 a minute is a tenth of a second, expected as 1; a rate of 0 must give
        // 0.
        EXPECT_EQ(file->BytesToTime(100, c.bytesPerMinute), c.bytesPerMinute ? 1u : 0u) << c.what;
        std::uint8_t buffer[4096];
        std::size_t total = 0;
        // The call limit ends the loop even if reads never fail; the total read must not exceed
        // the 3000 bytes.
        for (int calls = 0; calls < 10000; ++calls) {
            std::uint32_t count = 0, tenths = 0;
            if (file->ReadFrameTimed(buffer, count, tenths) != CLIPERR_NONE) break;
            ASSERT_GT(count, 0u) << c.what;
            total += count;
        }
        EXPECT_LE(total, 3000u) << c.what;
    }
}

// One byte a minute over a stated length of 0xFFFFFFFF, with only 100 bytes present: duration,
// offset and sample count are each expected to be the 32-bit maximum.
TEST(ZeroDivisors, HugeRatesAndLengthsStayInRange) {
    V3Fields fields;
    fields.bytesPerMinute = 1;
    fields.dataLength = 0xFFFFFFFF;
    fields.granularity = 0;
    auto file = Open(V3File(fields, CountingBytes(100)));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetDuration(), 0xFFFFFFFFu);
    std::uint32_t actual = 0;
    EXPECT_EQ(file->TimeToOffset(0xFFFFFFFF, 0xFFFFFFFF, actual), 0xFFFFFFFFu);
    EXPECT_EQ(file->TimeToSamples(0xFFFFFFFF), 0xFFFFFFFFu);
}
