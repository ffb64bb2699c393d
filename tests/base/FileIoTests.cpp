// Whole counts through a descriptor and the folders on the way to a new file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TempDir.h"
#include "qdbase/FileIo.h"

namespace {

// Masks to the permission, set-id and sticky bits; a path that cannot be stat'ed reads as 0, so a
// folder that was never made fails the checks below.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(MakeDirectories, MakesTheMissingFoldersForTheOwnerAndLeavesTheRest) {
    // With umask 022 a new folder made 0700 stays 0700, so the checks below show the mode
    // MakeDirectories asks for.
    const mode_t saved = ::umask(022);
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("kept").c_str(), 0755), 0);
    // The doubled and trailing slashes still yield exactly the folders a and b under kept, and
    // kept keeps its 0755.
    EXPECT_TRUE(qdbase::MakeDirectories(dir.File("kept/a//b/")));
    EXPECT_EQ(ModeOf(dir.File("kept")), 0755u);
    EXPECT_EQ(ModeOf(dir.File("kept/a")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("kept/a/b")), 0700u);
    EXPECT_TRUE(qdbase::MakeDirectories(dir.File("kept/a/b"))); // all there already
    // A file on the way.
    dir.WriteText("file", "x");
    errno = 0;
    // A regular file where a folder is needed ends the walk with ENOTDIR.
    EXPECT_FALSE(qdbase::MakeDirectories(dir.File("file/c")));
    EXPECT_EQ(errno, ENOTDIR);
    ::umask(saved);
}

TEST(WholeCounts, WriteAllAndReadAllOrFailAtTheEnd) {
    TempDir dir;
    const std::string path = dir.File("data");
    const std::string text(100000, 'q');
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    EXPECT_TRUE(qdbase::WriteWhole(out, text.data(), text.size()));
    ::close(out);
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    std::string back(text.size(), '\0');
    EXPECT_TRUE(qdbase::ReadWhole(in, back.data(), back.size()));
    EXPECT_EQ(back, text);
    char more = 0;
    // At end of file a one-byte read gets nothing, which ReadWhole reports as failure.
    EXPECT_FALSE(qdbase::ReadWhole(in, &more, 1)); // the file ended
    ::close(in);
    // The descriptor is closed already, so the write fails and errno must stay EBADF.
    EXPECT_FALSE(qdbase::WriteWhole(in, text.data(), 1));
    EXPECT_EQ(errno, EBADF);
}

} // namespace
