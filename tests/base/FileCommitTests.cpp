// How a complete file takes its name: synced before the name, the folder synced after, and a sync that fails
// is a failed write that leaves the name as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "SyncSpy.h"
#include "TempDir.h"
#include "qdbase/FileCommit.h"
#include "qdbase/ReplacementFile.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

bool WriteText(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// After a power cut the name holds the earlier file or the whole new one: the new file reaches the disk
// while the name still holds what it held, and the folder's entry once the name holds the new file.
TEST(CommitFile, SyncsTheFileBeforeItsNameAndTheFolderAfter) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "an earlier file" : "a new name");
        TempDir dir;
        const std::string target = dir.File("talk.qd");
        if (earlier) dir.WriteText("talk.qd", "old");
        const std::uint64_t before = InodeOf(target);
        SyncSpy spy;
        spy.Watch(target);
        qdbase::CReplacementFile file;
        ASSERT_TRUE(file.Open(target.c_str()));
        ASSERT_TRUE(WriteText(file.Descriptor(), "new"));
        ASSERT_TRUE(file.Commit());
        const std::uint64_t after = InodeOf(target);
        ASSERT_NE(after, before);
        struct stat folder {};
        ASSERT_EQ(::stat(dir.Path().c_str(), &folder), 0);
        const std::vector<SyncCall> calls = spy.Calls();
        const auto fileSync =
            std::find_if(calls.begin(), calls.end(), [&](const SyncCall& c) { return c.inode == after; });
        const auto folderSync = std::find_if(calls.begin(), calls.end(), [&](const SyncCall& c) {
            return c.directory && c.inode == folder.st_ino && c.watchedInode == after;
        });
        ASSERT_NE(fileSync, calls.end()) << "the new file was never synced";
        EXPECT_EQ(fileSync->watchedInode, before) << "synced after it took the name";
        EXPECT_NE(folderSync, calls.end()) << "the folder was not synced after the name";
        EXPECT_EQ(dir.Read("talk.qd"), Bytes("new"));
    }
}

// A file that cannot be brought to the disk never takes the name: the commit fails as a write does, the
// earlier file (or nothing) stays under the name, and the new file is gone.
TEST(CommitFile, AFailedSyncIsAFailedWriteAndLeavesTheNameAsItWas) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "an earlier file" : "a new name");
        TempDir dir;
        const std::string target = dir.File("talk.qd");
        if (earlier) dir.WriteText("talk.qd", "old");
        SyncSpy spy;
        spy.FailFiles(EIO);
        qdbase::CReplacementFile file;
        ASSERT_TRUE(file.Open(target.c_str()));
        ASSERT_TRUE(WriteText(file.Descriptor(), "new"));
        errno = 0;
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(dir.Read("talk.qd"), Bytes(earlier ? "old" : ""));
        EXPECT_EQ(dir.List(), earlier ? std::vector<std::string>{"talk.qd"} : std::vector<std::string>{});

        // The rule itself: the name is not even tried.
        std::string name;
        const int fd = qdbase::CreateUniqueFile(dir.Path(), "new", "", qdbase::kWritingMode, name);
        ASSERT_GE(fd, 0);
        bool named = false;
        EXPECT_EQ(qdbase::CommitFile(fd, target, dir.Path(), [&] { return named = true; }),
                  qdbase::CommitEnd::kNotFinished);
        EXPECT_FALSE(named);
        ::close(fd);
    }
}

} // namespace
