// Sources of 2 GiB and more (sparse files): their length is taken in full, so a header is checked against
// the real file, audio that lies within reach is read, and audio past what a position reaches is refused
// by name rather than read as an empty or wrongly sized file.
#include "SourceTest.h"
#include "SparseFile.h"
#include "qdclip/ClipFile.h"

namespace {

constexpr std::uint64_t kTwoGiB = std::uint64_t{1} << 31;

using LargeSource = SourceTest;

std::vector<std::uint8_t> Head(const std::vector<std::uint8_t>& file, std::size_t bytes) {
    return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bytes)};
}

// The header of a compressed file that gives dataLength bytes of coded data, as the library writes it.
std::vector<std::uint8_t> CompressedHead(const TempDir& dir, std::uint32_t dataLength) {
    const std::string path = dir.File("head.qd");
    {
        std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), 3));
        if (!file) return {};
        file->SetCodec(1, "lpcJ");
        file->SetGranularity(20);
        file->SetRateFixed(8000u << 16);
        file->SetBytesPerMinute(60000);
        file->SetBits(16);
        file->SetChannels(1);
        file->SetDataLength(dataLength);
        if (file->WriteFileStart() != CLIPERR_NONE || file->WriteHeader() != CLIPERR_NONE) return {};
    }
    return ReadFileBytes(path);
}

} // namespace

TEST_F(LargeSource, ALengthPastTwoGigabytesIsTakenInFull) {
    const std::vector<std::uint8_t> wave = WaveFile(1, 1, 8000, 16, Pcm16({1, 2, 3}));
    const struct {
        const char* name;
        std::uint64_t size;
        std::vector<SparsePiece> pieces;
        std::int32_t state;
        bool named; // refused with "Could not read file %s."
    } cases[] = {
        {"zeros", kTwoGiB, {}, CAudioFile::kReported, true},
        {"zeros and a byte", kTwoGiB + 1, {}, CAudioFile::kReported, true},
        // 6 bytes of audio, then a hole the RIFF form does not hold.
        {"WAV audio within reach", kTwoGiB + 64, {{0, wave}}, CAudioFile::kPcm, false},
        {"WAV audio past reach",
         kTwoGiB + 64,
         {{0, Head(WaveFile(1, 1, 8000, 16, {}, kTwoGiB), 44)}},
         CAudioFile::kReported,
         true},
        {"AU audio past reach", kTwoGiB + 64, {{0, AuFile(8000, 1, {}, 24, kTwoGiB)}}, CAudioFile::kReported, true},
        // 2.5 GB of coded data, all of it in the file.
        {"compressed audio past reach",
         kTwoGiB + (512u << 20) + 64,
         {{0, CompressedHead(m_dir, 2500000000u)}},
         CAudioFile::kReported,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        const std::string path = m_dir.File("large.bin");
        if (!WriteSparseFile(path, c.size, c.pieces)) GTEST_SKIP() << "no sparse files here";
        auto file = Open(path);
        EXPECT_EQ(file->GetState(), c.state);
        if (c.named) {
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not read file " + path + "."});
        } else {
            EXPECT_TRUE(ShownTexts().empty());
            EXPECT_EQ(file->GetDataEnd(), 44 + 6);
        }
    }
}

// A destination of that size is checked without a word, as every destination is.
TEST_F(LargeSource, ALargeDestinationIsNotUsableWithoutAMessage) {
    const std::string path = m_dir.File("large.qd");
    if (!WriteSparseFile(path, kTwoGiB, {})) GTEST_SKIP() << "no sparse files here";
    EXPECT_EQ(Open(path, true)->GetState(), CAudioFile::kNotUsable);
    EXPECT_TRUE(ShownTexts().empty());
}
