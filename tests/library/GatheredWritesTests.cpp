// A file stream gathers small writes into blocks: its reads, seeks, positions and its descriptor see every
// byte written; the file meanwhile ends where a write ended, at most a block behind; a file that takes only
// part of a block fails the write that sent it, and the writes it lost are counted.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "WriteBuffer.h"
#include "qdclip/FileStream.h"

namespace {

constexpr std::uint32_t kFrame = 20;

std::vector<std::uint8_t> Frame(int n) { return std::vector<std::uint8_t>(kFrame, static_cast<std::uint8_t>(n)); }

off_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class GatheredWrites : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_stream.Open(m_path.c_str(), QD_O_RDWR | QD_O_CREAT | QD_O_TRUNC), CLIPERR_NONE);
    }

    TempDir m_dir;
    std::string m_path = m_dir.File("out");
    CFileStream m_stream;
};

// A header, data and the header's field written again, as a clip is finished, then more than a block at once.
TEST_F(GatheredWrites, ReadsSeeksPositionsAndTheDescriptorSeeEveryByteWritten) {
    ASSERT_EQ(m_stream.Write("HEAD0000", 8), 8);
    ASSERT_EQ(m_stream.Write("data", 4), 4);
    EXPECT_EQ(m_stream.Tell(), 12);
    ASSERT_EQ(m_stream.Seek(4, QD_SEEK_SET), CLIPERR_NONE);
    char back[4];
    ASSERT_EQ(m_stream.Read(back, 4), 4);
    EXPECT_EQ(std::string(back, 4), "0000");
    ASSERT_EQ(m_stream.Seek(-4, QD_SEEK_CUR), CLIPERR_NONE);
    ASSERT_EQ(m_stream.Write("0012", 4), 4);
    ASSERT_EQ(m_stream.Seek(0, QD_SEEK_END), CLIPERR_NONE);
    EXPECT_EQ(m_stream.Tell(), 12);
    ASSERT_EQ(m_stream.Write("more", 4), 4);
    struct stat st {};
    ASSERT_EQ(::fstat(m_stream.GetDescriptor(), &st), 0);
    EXPECT_EQ(st.st_size, 16);
    ASSERT_EQ(m_stream.Write("more", 4), 4);
    ASSERT_EQ(::fstat(m_stream.GetHandle(), &st), 0);
    EXPECT_EQ(st.st_size, 20);

    const std::string big(CWriteBuffer::kCapacity + 100, 'b');
    ASSERT_EQ(m_stream.Write("tail", 4), 4);
    ASSERT_EQ(m_stream.Write(big.data(), static_cast<std::uint32_t>(big.size())),
              static_cast<std::int32_t>(big.size()));
    ASSERT_EQ(m_stream.Close(), CLIPERR_NONE);
    EXPECT_EQ(ReadFileText(m_path), "HEAD0012datamoremoretail" + big);
}

// What a program killed while it writes leaves: whole frames, and no more than a block fewer than it wrote.
TEST_F(GatheredWrites, TheFileEndsWhereAWriteEndedAtMostABlockBehind) {
    off_t written = 0;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(m_stream.Write(Frame(i).data(), kFrame), static_cast<std::int32_t>(kFrame));
        written += kFrame;
        const off_t size = SizeOf(m_path);
        ASSERT_EQ(size % kFrame, 0) << "after frame " << i;
        ASSERT_GT(size, written - static_cast<off_t>(CWriteBuffer::kCapacity)) << "after frame " << i;
    }
    ASSERT_EQ(m_stream.Flush(), CLIPERR_NONE);
    EXPECT_EQ(SizeOf(m_path), written);
}

// A full disk: room for 50 frames and half of the next.
TEST_F(GatheredWrites, APartlyTakenBlockFailsTheWriteThatSentItAndCountsTheWritesLost) {
    const FileSizeLimit limit(50 * kFrame + kFrame / 2);
    int taken = 0;
    while (m_stream.Write(Frame(taken).data(), kFrame) == static_cast<std::int32_t>(kFrame)) ++taken;
    EXPECT_EQ(m_stream.GetErrorNumber(), EFBIG);
    EXPECT_GT(taken, 50);
    EXPECT_EQ(m_stream.TakeLostBytes(), static_cast<std::uint32_t>(taken - 50) * kFrame);
    EXPECT_EQ(m_stream.TakeLostBytes(), 0u);
    // The file goes on where it stands, after the part of frame 50 that it took.
    EXPECT_EQ(m_stream.Tell(), 50 * kFrame + kFrame / 2);
    EXPECT_EQ(m_stream.Flush(), CLIPERR_NONE);
    const std::vector<std::uint8_t> bytes = ReadFileBytes(m_path);
    ASSERT_EQ(bytes.size(), 50 * kFrame + kFrame / 2);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + i * kFrame, bytes.begin() + (i + 1) * kFrame), Frame(i));
    }
}

} // namespace
