// Another program acting on the folder while a file is written: a chmod of the earlier file, a file put
// under the target's name or the temporary's, a tool that rewrites every file of the folder. The name then
// holds exactly the file written, or the writer fails and keeps what it wrote beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "TempDir.h"
#include "qdbase/FileCommit.h"
#include "qdbase/ReplacementFile.h"
#include "qdbase/TemporaryFile.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kThirdUser = 54321;

bool WriteText(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The owner made the earlier file private while the new one was written: the new file is private too.
TEST(ReplacementFile, TakesTheRightsTheEarlierFileHasAtTheCommit) {
    TempDir dir;
    const std::string target = dir.WriteText("o.qd", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    qdbase::CReplacementFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    ASSERT_TRUE(WriteText(file.Descriptor(), "new"));
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(dir.Read("o.qd"), Bytes("new"));
}

// A rewrite in place whose file another program replaced meanwhile (a join into it, a person's mv): that
// file stays, and the rewrite is kept beside it for its owner alone.
TEST(ReplacementFile, ARewriteKeepsItsResultBesideAFileAnotherProgramPutThere) {
    TempDir dir;
    const std::string target = dir.WriteText("h.qd", "read");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    qdbase::FileId read;
    ASSERT_TRUE(qdbase::IdentifyPath(target.c_str(), read));
    qdbase::CReplacementFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    file.ExpectTarget(read);
    ASSERT_TRUE(WriteText(file.Descriptor(), "rewritten"));
    dir.WriteText("newer", "newer");
    ASSERT_EQ(::rename(dir.File("newer").c_str(), target.c_str()), 0);
    errno = 0;
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(dir.Read("h.qd"), Bytes("newer"));
    EXPECT_EQ(file.KeptPath(), dir.File("h.part.qd"));
    EXPECT_EQ(dir.Read("h.part.qd"), Bytes("rewritten"));
    EXPECT_EQ(ModeOf(dir.File("h.part.qd")) & 077, 0u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"h.part.qd", "h.qd"}));
}

// Wherever its name went, a finished file is kept beside the target whole, and nobody else's file is moved.
TEST(KeepWrittenBeside, KeepsTheFileWhateverHappenedToItsName) {
    const struct {
        const char* what;
        bool named;      // made under a name (else without one, as O_TMPFILE makes it)
        const char* act; // what another program did to that name
    } cases[] = {
        {"its name holds it", true, ""},
        {"another file renamed over its name", true, "replace"},
        {"its name moved away", true, "move"},
        {"it never had a name", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string target = dir.WriteText("talk.qd", "earlier");
        std::string temporary;
        int fd = -1;
        if (c.named) {
            fd = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", qdbase::kWritingMode, temporary);
        } else {
            fd = ::open(dir.Path().c_str(), O_TMPFILE | O_RDWR, qdbase::kWritingMode);
            if (fd < 0) GTEST_SKIP() << "no unnamed files in this folder";
        }
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(WriteText(fd, "written"));
        const std::string act = c.act;
        if (act == "replace") {
            dir.WriteText("snapshot", "snapshot");
            ASSERT_EQ(::rename(dir.File("snapshot").c_str(), temporary.c_str()), 0);
        } else if (act == "move") {
            ASSERT_EQ(::rename(temporary.c_str(), dir.File("moved").c_str()), 0);
        }
        std::string placed;
        ASSERT_TRUE(qdbase::KeepWrittenBeside(fd, temporary, target, placed));
        ::close(fd);
        EXPECT_EQ(placed, dir.File("talk.part.qd"));
        EXPECT_EQ(dir.Read("talk.part.qd"), Bytes("written"));
        EXPECT_EQ(dir.Read("talk.qd"), Bytes("earlier"));
        if (act == "replace") {
            EXPECT_EQ(ReadFileText(temporary), "snapshot");
        }
        if (act == "move") {
            EXPECT_EQ(dir.Read("moved"), Bytes("written"));
        }
        const std::size_t others = act.empty() ? 0 : 1;
        EXPECT_EQ(dir.List().size(), 2 + others);
    }
}

// A file that did not take its name is left as it was written, its owner's alone, not with the rights of the
// file it was to replace (which everyone may write).
TEST(CommitFile, AFileThatMissesItsNameIsLeftForItsOwnerAlone) {
    TempDir dir;
    const std::string target = dir.WriteText("talk.qd", "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    std::string name;
    const int fd = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", qdbase::kWritingMode, name);
    ASSERT_GE(fd, 0);
    const auto refused = [] {
        errno = EPERM;
        return false;
    };
    EXPECT_EQ(qdbase::CommitFile(fd, target, dir.Path(), refused), qdbase::CommitEnd::kNotNamed);
    EXPECT_EQ(errno, EPERM);
    ::close(fd);
    EXPECT_EQ(ModeOf(name), qdbase::kWritingMode);
}

// In a sticky folder a file that another user owns may be written but not renamed over: refused before any
// work, not after it.
TEST(MayReplace, RefusesWhatOnlyItsOwnerMayRenameOverInAStickyFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string shared = dir.File("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string theirs = dir.WriteText("shared/talk.qd", "theirs");
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kThirdUser, kThirdUser), 0);
    const std::string mine = dir.WriteText("shared/mine.qd", "mine");
    ASSERT_EQ(::chown(mine.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::setresuid(static_cast<uid_t>(-1), kNobody, static_cast<uid_t>(-1)), 0);
    bool refused = true;
    errno = 0;
    const bool mayTheirs = qdbase::MayReplace(theirs.c_str(), refused);
    const int error = errno;
    qdbase::CReplacementFile file;
    const bool opened = file.Open(theirs.c_str());
    const bool mayMine = qdbase::MayReplace(mine.c_str(), refused);
    const bool mayNew = qdbase::MayReplace(dir.File("shared/new.qd").c_str(), refused);
    ASSERT_EQ(::setresuid(static_cast<uid_t>(-1), 0, static_cast<uid_t>(-1)), 0);
    EXPECT_FALSE(mayTheirs);
    EXPECT_EQ(error, EPERM);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(mayMine);
    EXPECT_TRUE(mayNew);
    EXPECT_EQ(dir.Read("shared/talk.qd"), Bytes("theirs"));
}

// A temporary file is seen as being written from any other open of it, until its writer closes it (or dies).
TEST(BeingWritten, AHeldFileIsSeenFromAnotherOpenUntilItsWriterCloses) {
    TempDir dir;
    std::string name;
    const int writer = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", qdbase::kWritingMode, name);
    ASSERT_GE(writer, 0);
    const int kept = ::dup(writer);
    const int reader = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(qdbase::IsBeingWritten(reader));
    ::close(writer);
    EXPECT_TRUE(qdbase::IsBeingWritten(reader)) << "the writer's other descriptor still holds it";
    ::close(kept);
    EXPECT_FALSE(qdbase::IsBeingWritten(reader));
    const std::string plain = dir.WriteText("plain.qd", "x");
    const int other = ::open(plain.c_str(), O_RDONLY);
    EXPECT_FALSE(qdbase::IsBeingWritten(other));
    ::close(other);
    ::close(reader);
}

// A replacement's file, unnamed or not, is held as well: in place of an earlier file it gets a short name in
// the folder for a moment before the rename, which a tool on the folder must pass over.
TEST(BeingWritten, AReplacementIsHeldFromItsOpenOn) {
    TempDir dir;
    const std::string target = dir.WriteText("talk.qd", "earlier");
    qdbase::CReplacementFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    const int reader = ::open(("/proc/self/fd/" + std::to_string(file.Descriptor())).c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(qdbase::IsBeingWritten(reader));
    ::close(reader);
}

} // namespace
