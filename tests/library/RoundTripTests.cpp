// Files written through the library's write sequence read back unchanged, by block and by time.
#include <gtest/gtest.h>

#include <memory>

#include "ClipBytes.h"
#include "ClipWriting.h"
#include "TempDir.h"
#include "qdclip/ClipFile.h"
#include "qdclip/MemoryStream.h"

namespace {

struct RoundTrip {
    const char* name;
    std::uint16_t version;
    bool interleaved;
    std::size_t dataBytes;
    const char* title = "Round trip";
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Writes data (in playing order) as a finished file with the final header rewritten.
void WriteClip(const std::string& path, const RoundTrip& c, const std::vector<std::uint8_t>& data) {
    std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), c.version));
    ASSERT_TRUE(file);
    file->SetTitle(c.title);
    file->SetAuthor("Tests");
    file->SetCodec(c.version == 3 ? 1 : 2, c.version == 3 ? "lpcJ" : "28_8");
    file->SetBytesPerMinute(60000);
    file->SetBytesPerMinute2(60000);
    file->SetGranularity(20);
    if (c.version == 4) {
        file->SetInterleaved(c.interleaved ? 1 : 0);
        ASSERT_EQ(file->SetInterleaver(c.interleaved ? "Int4" : "Int0"),
                  c.interleaved ? CLIPERR_NONE : CLIPERR_NOMEMORY);
    }
    // Interleaved data goes to the file in stored order, block by block through the file's interleaver.
    std::vector<std::uint8_t> stored = data;
    const std::size_t block = c.interleaved ? file->GetSeekUnit() : 1000;
    if (c.interleaved) {
        ASSERT_EQ(data.size() % block, 0u);
        for (std::size_t at = 0; at < data.size(); at += block)
            ASSERT_EQ(file->InterleaveBlock(data.data() + at, stored.data() + at), CLIPERR_NONE);
    }
    ASSERT_NO_FATAL_FAILURE(WriteWholeClip(*file, stored, block));
}

std::vector<std::uint8_t> ReadAll(CClipFile& file) {
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    for (int guard = 0; guard < 100000; ++guard) {
        std::uint32_t count = 0, tenths = 0;
        const ClipError e = file.ReadFrameTimed(buffer, count, tenths);
        if (e != CLIPERR_NONE) {
            EXPECT_EQ(e, CLIPERR_END);
            EXPECT_EQ(tenths, file.GetDuration());
            break;
        }
        EXPECT_GT(count, 0u);
        out.insert(out.end(), buffer, buffer + count);
    }
    return out;
}

} // namespace

// A clip of the case's counting bytes, written and opened for reading.
class WrittenClip : public ::testing::TestWithParam<RoundTrip> {
protected:
    std::unique_ptr<CClipFile> WriteAndOpen() {
        WriteClip(path, GetParam(), data);
        if (HasFatalFailure()) return nullptr;
        std::unique_ptr<CClipFile> file(OpenFileForReading(path.c_str()));
        EXPECT_TRUE(file) << g_clipLastError;
        return file;
    }

    TempDir dir;
    const std::string path = dir.File("clip.qd");
    const std::vector<std::uint8_t> data = CountingBytes(GetParam().dataBytes);
};

class ClipRoundTrip : public WrittenClip {};

TEST_P(ClipRoundTrip, ReadsBackWhatWasWrittenAndSeeksByTime) {
    const RoundTrip& c = GetParam();
    const std::unique_ptr<CClipFile> file = WriteAndOpen();
    if (!file) return;
    EXPECT_EQ(g_clipLastError, CLIPERR_NONE);
    EXPECT_EQ(file->GetVersion(), c.version);
    EXPECT_EQ(file->GetDataLength(), c.dataBytes);
    char title[32];
    file->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "Round trip");
    EXPECT_EQ(file->GetDuration(), c.dataBytes * 600 / 60000);
    EXPECT_EQ(ReadAll(*file), data);

    // A seek lands on a granule (on a whole block when interleaved) and reads on from there.
    std::uint32_t actual = 0;
    ASSERT_EQ(file->SeekTime(10, actual), CLIPERR_NONE);
    const std::uint32_t offset = c.interleaved ? 0 : 1000;
    EXPECT_EQ(actual, offset / 100);
    const std::vector<std::uint8_t> rest = ReadAll(*file);
    EXPECT_EQ(rest, std::vector<std::uint8_t>(data.begin() + offset, data.end()));

    EXPECT_EQ(file->SeekTime(file->GetDuration(), actual), CLIPERR_END);
    EXPECT_EQ(actual, file->GetDuration());
    std::uint32_t count = 0, tenths = 0;
    std::uint8_t buffer[256];
    EXPECT_EQ(file->ReadFrameTimed(buffer, count, tenths), CLIPERR_END);
    EXPECT_EQ(count, 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, ClipRoundTrip,
                         ::testing::Values(RoundTrip{"v3", 3, false, 7001}, RoundTrip{"v4plain", 4, false, 7001},
                                           RoundTrip{"v4interleaved", 4, true, 3 * 2736}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// What a clip says about its own layout: whether its data is interleaved, the chunk that holds it, and
// the data length measured from the file alone, as a header that lost its length needs.
class ClipLayout : public WrittenClip {};

TEST_P(ClipLayout, AnswersFromItsOwnStream) {
    const RoundTrip& c = GetParam();
    const std::unique_ptr<CClipFile> file = WriteAndOpen();
    if (!file) return;
    EXPECT_EQ(file->IsInterleaved(), c.interleaved);
    EXPECT_GE(file->GetStreamDescriptor(), 0);

    std::uint32_t tag = 0, size = 0;
    if (c.version == 3) {
        EXPECT_EQ(file->ReadDataChunk(tag, size), CLIPERR_UNSUPPORTED);
    } else {
        ASSERT_EQ(file->ReadDataChunk(tag, size), CLIPERR_NONE);
        EXPECT_EQ(tag, kChunkTagQd4);
        // Magic and chunk header before it, the chunk table after it.
        EXPECT_EQ(size, ReadFileBytes(path).size() - 16 - 24);
        // The chunk holds the header and the data, padded to four bytes.
        EXPECT_LT(size - file->GetHeaderLength() - c.dataBytes, 4u);
    }

    // The chunk's padding and the table after it are no data; the stream is left at the data start.
    std::uint32_t length = 0;
    ASSERT_EQ(file->MeasureDataLength(length), CLIPERR_NONE);
    EXPECT_EQ(length, c.dataBytes);
    std::uint8_t first[2] = {};
    ASSERT_EQ(file->ReadRawData(first, sizeof first), 2);
    EXPECT_EQ(std::vector<std::uint8_t>(first, first + 2), std::vector<std::uint8_t>(data.begin(), data.begin() + 2));
}

INSTANTIATE_TEST_SUITE_P(Versions, ClipLayout,
                         ::testing::Values(RoundTrip{"v3", 3, false, 7000}, RoundTrip{"v3odd", 3, false, 7001},
                                           RoundTrip{"v4plain", 4, false, 7000},
                                           RoundTrip{"v4padded", 4, false, 7000, "Padded!"},
                                           RoundTrip{"v4interleaved", 4, true, 3 * 2736}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ClipLayout, StreamInMemoryHasNoDescriptorAndChunksBeforeTheDataAreSkipped) {
    TempDir dir;
    const std::string path = dir.File("clip.qd");
    WriteClip(path, RoundTrip{"v4", 4, false, 100}, CountingBytes(100));
    if (HasFatalFailure()) return;
    const std::vector<std::uint8_t> written = ReadFileBytes(path);
    // The same clip with another chunk between the file start and the data chunk.
    std::vector<std::uint8_t> moved(written.begin(), written.begin() + 8);
    const std::uint8_t junk[] = {'J', 'U', 'N', 'K', 0, 0, 0, 4, 1, 2, 3, 4};
    moved.insert(moved.end(), junk, junk + sizeof junk);
    moved.insert(moved.end(), written.begin() + 8, written.end());
    for (const std::vector<std::uint8_t>& bytes : {written, moved}) {
        std::unique_ptr<CClipFile> file(OpenStreamForReading(new CMemoryStream(bytes.data(), bytes.size()), "clip"));
        ASSERT_TRUE(file) << g_clipLastError;
        EXPECT_EQ(file->GetStreamDescriptor(), -1);
        std::uint32_t tag = 0, size = 0;
        ASSERT_EQ(file->ReadDataChunk(tag, size), CLIPERR_NONE);
        EXPECT_EQ(tag, kChunkTagQd4);
        std::uint32_t length = 0;
        ASSERT_EQ(file->MeasureDataLength(length), CLIPERR_NONE);
        EXPECT_EQ(length, 100u);
    }
}

TEST(ClipHeaderRewrite, FinalHeaderKeepsItsLengthAndCarriesTheLastValues) {
    TempDir dir;
    const std::string path = dir.File("live.qd");
    {
        std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), 4));
        ASSERT_TRUE(file);
        file->SetStreamTag("LIVE");
        file->SetInterleaved(1);
        file->SetInterleaver("Int4");
        ASSERT_EQ(file->WriteFileStart(), CLIPERR_NONE);
        ASSERT_EQ(file->BeginChunk(kChunkTagQd4), CLIPERR_NONE);
        ASSERT_EQ(file->WriteHeader(), CLIPERR_NONE);
        ASSERT_EQ(file->SeekToDataStart(), CLIPERR_NONE);
        ASSERT_EQ(file->EndChunk(), CLIPERR_NONE);
        ASSERT_EQ(file->PatchDataLength(), CLIPERR_NONE);
        ASSERT_EQ(file->WriteChunkTable(), CLIPERR_NONE);
        file->SetStreamTag("    ");
        file->SetFlags(CLIPFLAG_VELLUTO);
        ASSERT_EQ(file->SeekToHeaderStart(), CLIPERR_NONE);
        ASSERT_EQ(file->WriteHeader(), CLIPERR_NONE);
    }
    std::unique_ptr<CClipFile> file(OpenFileForReading(path.c_str()));
    ASSERT_TRUE(file);
    char tag[8];
    file->GetStreamTag(tag, sizeof tag);
    EXPECT_STREQ(tag, "    ");
    EXPECT_EQ(file->GetFlags(), CLIPFLAG_VELLUTO);
    EXPECT_EQ(ReadFileBytes(path).size(), (16u + file->GetHeaderLength() + 3) / 4 * 4 + 24);
}
