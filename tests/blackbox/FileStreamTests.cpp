// The file stream over numbered file handles: opening, reading to the end, seeking, creating, closing.
#include <cerrno>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "qdclip/FileStream.h"

namespace {

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class FileStream : public TempDirTest {};

struct NoFileCase {
    const char* name;
    bool create;       // Create rather than Open
    const char* entry; // in the test's directory ("" names the directory itself, "fifo" is made one), or a path
    int errorNumber;
};

void PrintTo(const NoFileCase& c, std::ostream* os) { *os << c.name; }

class FileStreamWithoutFile : public FileStream, public ::testing::WithParamInterface<NoFileCase> {};

// A failed open or create (nothing there, or no regular file there) leaves a stream with no file: every
// call fails without touching the error number.
TEST_P(FileStreamWithoutFile, LeavesNoFile) {
    std::unique_ptr<CByteStream> s(NewFileStream());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetHandle(), 0xFC18); // -1000 before any open
    auto* fs = dynamic_cast<CFileStream*>(s.get());
    ASSERT_NE(fs, nullptr);
    const NoFileCase& c = GetParam();
    const std::string path = c.entry[0] == '/' ? std::string(c.entry) : PathOf(c.entry);
    if (std::string(c.entry) == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    // Nothing more is tried on a FIFO taken for a file: its read would wait for ever.
    ASSERT_EQ(c.create ? s->Create(path.c_str(), QD_S_IREAD | QD_S_IWRITE) : s->Open(path.c_str(), QD_O_RDONLY),
              CLIPERR_OPEN);
    EXPECT_EQ(fs->GetErrorNumber(), GetParam().errorNumber);
    EXPECT_EQ(s->GetHandle(), 0xFC18); // and after a failed one
    std::uint8_t buffer[8];
    EXPECT_EQ(s->Tell(), -1);
    EXPECT_EQ(s->Read(buffer, 8), -1);
    EXPECT_EQ(s->Write(buffer, 8), -1);
    EXPECT_EQ(s->Seek(0, QD_SEEK_SET), CLIPERR_IO);
    EXPECT_EQ(s->Rewind(), CLIPERR_IO);
    EXPECT_EQ(s->Close(), CLIPERR_IO);
    EXPECT_EQ(fs->GetErrorNumber(), GetParam().errorNumber); // calls without a file leave it alone
    EXPECT_EQ(s->GetError(), 0);
    const std::size_t before = OpenDescriptors();
    s.reset();
    EXPECT_EQ(OpenDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FileStreamWithoutFile,
    ::testing::Values(NoFileCase{"Missing", false, "absent", ENOENT}, NoFileCase{"Directory", false, "", EISDIR},
                      NoFileCase{"CreateDirectory", true, "", EISDIR}, NoFileCase{"Fifo", false, "fifo", EINVAL},
                      NoFileCase{"CreateFifo", true, "fifo", EINVAL}, NoFileCase{"Device", false, "/dev/null", EINVAL},
                      NoFileCase{"CreateDevice", true, "/dev/null", EINVAL}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class FileStreamToTheEnd : public FileStream, public ::testing::WithParamInterface<std::size_t> {};

// Reads stop at the end with 0, not a failure; a seek from the end reads the bytes left.
TEST_P(FileStreamToTheEnd, ReadsThenZeroAndSeeksFromTheEnd) {
    const std::size_t size = GetParam();
    const Bytes content = Pattern(size);
    const std::string path = MakeFile("file", content);
    CFileStream s;
    ASSERT_EQ(s.Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    std::uint8_t buffer[16];
    EXPECT_EQ(s.Read(buffer, 16), static_cast<std::int32_t>(size));
    EXPECT_EQ(s.Read(buffer, 16), 0);
    EXPECT_EQ(s.Tell(), static_cast<std::int64_t>(size));
    ASSERT_EQ(s.Seek(-2, QD_SEEK_END), CLIPERR_NONE);
    EXPECT_EQ(s.Tell(), static_cast<std::int64_t>(size - 2));
    EXPECT_EQ(s.Read(buffer, 16), 2);
    EXPECT_TRUE(Bytes(buffer, buffer + 2) == Slice(content, size - 2, size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileStreamToTheEnd, ::testing::Values(3, 10));

TEST_F(FileStream, SeeksTellsAndRefusesWritesWhenReadOnly) {
    const std::string path = MakeFile("ten", Pattern(10));
    CFileStream s;
    ASSERT_EQ(s.Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    ASSERT_EQ(s.Seek(-3, QD_SEEK_END), CLIPERR_NONE);
    EXPECT_EQ(s.Tell(), 7);
    ASSERT_EQ(s.Seek(-2, QD_SEEK_CUR), CLIPERR_NONE);
    EXPECT_EQ(s.Tell(), 5);
    ASSERT_EQ(s.Rewind(), CLIPERR_NONE);
    EXPECT_EQ(s.Tell(), 0);
    std::uint8_t buffer[16];
    EXPECT_EQ(s.Read(buffer, 4), 4);
    const Bytes ten = Pattern(10);
    EXPECT_TRUE(Bytes(buffer, buffer + 4) == Bytes(ten.begin(), ten.begin() + 4));
    EXPECT_EQ(s.Seek(-100, QD_SEEK_SET), CLIPERR_IO);
    EXPECT_EQ(s.Write(buffer, 4), -1); // read-only
    EXPECT_NE(s.GetErrorNumber(), 0);
    EXPECT_EQ(s.Tell(), 4);
    EXPECT_EQ(s.GetErrorNumber(), 0); // cleared by a call that succeeded
}

class CreatingOpen : public FileStream, public ::testing::WithParamInterface<bool> {};

// A creating open makes a read-write file for its owner, or empties the file that is there.
TEST_P(CreatingOpen, MakesAReadWriteFileOfWhatIsWritten) {
    const std::string path = PathOf("new");
    if (GetParam()) MakeFile("new", Pattern(100));
    {
        CFileStream s;
        ASSERT_EQ(s.Open(path.c_str(), QD_O_RDWR | QD_O_CREAT | QD_O_TRUNC), CLIPERR_NONE);
        EXPECT_EQ(s.Write("abcd", 4), 4);
        ASSERT_EQ(s.Rewind(), CLIPERR_NONE);
        char back[4];
        EXPECT_EQ(s.Read(back, 4), 4);
        EXPECT_EQ(std::string(back, 4), "abcd");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IRUSR | S_IWUSR), static_cast<mode_t>(S_IRUSR | S_IWUSR));
    EXPECT_EQ(st.st_size, 4);
    EXPECT_TRUE(ReadFileBytes(path) == (Bytes{'a', 'b', 'c', 'd'}));
}

INSTANTIATE_TEST_SUITE_P(Files, CreatingOpen, ::testing::Values(false, true),
                         [](const auto& paramInfo) { return std::string(paramInfo.param ? "Existing" : "New"); });

TEST_F(FileStream, CreateTruncates) {
    const std::string path = MakeFile("old", Pattern(100));
    CFileStream s;
    ASSERT_EQ(s.Create(path.c_str(), QD_S_IREAD | QD_S_IWRITE), CLIPERR_NONE);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(s.Write("xy", 2), 2);
    EXPECT_EQ(s.Tell(), 2);
    CFileStream t;
    EXPECT_EQ(t.Create(PathOf("no/such/dir").c_str(), QD_S_IREAD | QD_S_IWRITE), CLIPERR_OPEN);
    EXPECT_NE(t.GetErrorNumber(), 0);
}

TEST_F(FileStream, SecondOpenClosesTheFirstFile) {
    const std::string a = MakeFile("a", Pattern(4, 1));
    const std::string b = MakeFile("b", Pattern(4, 2));
    const std::size_t before = OpenDescriptors();
    {
        CFileStream s;
        ASSERT_EQ(s.Open(a.c_str(), QD_O_RDONLY), CLIPERR_NONE);
        ASSERT_EQ(s.Open(b.c_str(), QD_O_RDONLY), CLIPERR_NONE);
        EXPECT_EQ(OpenDescriptors(), before + 1);
        std::uint8_t buffer[4];
        ASSERT_EQ(s.Read(buffer, 4), 4);
        EXPECT_TRUE(Bytes(buffer, buffer + 4) == Pattern(4, 2));
        EXPECT_EQ(s.Open(PathOf("absent").c_str(), QD_O_RDONLY), CLIPERR_OPEN); // a failed open leaves no file
        EXPECT_EQ(OpenDescriptors(), before);
        EXPECT_EQ(s.Read(buffer, 4), -1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(FileStream, CloseThenDeleteClosesOnce) {
    const std::string path = MakeFile("c", Pattern(4));
    auto* s = new CFileStream;
    ASSERT_EQ(s->Open(path.c_str(), QD_O_RDONLY), CLIPERR_NONE);
    ASSERT_EQ(s->Close(), CLIPERR_NONE);
    EXPECT_EQ(s->Close(), CLIPERR_IO);
    const int other = ::open(path.c_str(), O_RDONLY); // likely reuses the number just freed
    ASSERT_GE(other, 0);
    delete s;
    EXPECT_NE(::fcntl(other, F_GETFD), -1);
    ::close(other);
}

} // namespace
