/*
 * Exercises CFileStream against real files in a temporary directory: opens that fail, with the
 * error number and the calls that fail afterwards, reading to the end, seeking from the end,
 * truncation on create, and writes refused by a read-only stream.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "TempDir.h"
#include "qdclip/ByteStream.h"

TEST(FileStream, MissingFileLeavesAStreamWithNoFile) {
    TempDir dir;
    CFileStream stream;
    EXPECT_EQ(stream.Open(dir.File("absent").c_str(), QD_O_RDONLY), CLIPERR_OPEN);
    EXPECT_NE(stream.GetErrorNumber(), 0);
    char byte;
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Read(&byte, 1), -1);
    EXPECT_EQ(stream.Seek(0, QD_SEEK_SET), CLIPERR_IO);
    EXPECT_EQ(stream.Close(), CLIPERR_IO);
    EXPECT_EQ(stream.GetHandle(), 0xFC18);
}

TEST(FileStream, ADirectoryIsNoFileToOpen) {
    TempDir dir;
    CFileStream stream;
    EXPECT_EQ(stream.Open(dir.File("").c_str(), QD_O_RDONLY), CLIPERR_OPEN);
    // The error number carries the system's reason, here EISDIR for a directory.
    EXPECT_EQ(stream.GetErrorNumber(), EISDIR);
    EXPECT_EQ(stream.Tell(), -1);
}

TEST(FileStream, ReadsToTheEndAndThenZero) {
    TempDir dir;
    const std::string path = dir.Write("three", {1, 2, 3});
    CFileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    std::uint8_t buffer[8];
    EXPECT_EQ(stream.Read(buffer, 8), 3);
    // At end of file a read returns 0, not -1, and the position stays at 3.
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    EXPECT_EQ(stream.Tell(), 3);
    // Two bytes back from the end is offset 1, so the read returns bytes 2 and 3.
    EXPECT_EQ(stream.Seek(-2, QD_SEEK_END), CLIPERR_NONE);
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_EQ(buffer[0], 2);
}

TEST(FileStream, CreateTruncatesAndAReadOnlyFileRefusesWrites) {
    TempDir dir;
    const std::string path = dir.Write("old", {9, 9, 9, 9});
    {
        CFileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), QD_O_RDWR | QD_O_CREAT | QD_O_TRUNC), CLIPERR_NONE);
        EXPECT_EQ(stream.Write("ab", 2), 2);
    }
    EXPECT_EQ(ReadFileBytes(path), (std::vector<std::uint8_t>{'a', 'b'}));
    CFileStream reader;
    ASSERT_EQ(reader.Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    // A stream opened read-only returns -1 from Write and sets an error number.
    EXPECT_EQ(reader.Write("c", 1), -1);
    EXPECT_NE(reader.GetErrorNumber(), 0);
}
