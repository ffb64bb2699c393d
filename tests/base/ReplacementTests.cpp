// A new file that takes a target's place: what it keeps of the file it replaces, a target that is another
// user's link, and a temporary name that no longer holds the file written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "SecondGroup.h"
#include "TempDir.h"
#include "qdbase/ReplacementFile.h"
#include "qdbase/TemporaryFile.h"

namespace {

constexpr uid_t kNobody = 65534;

bool WriteText(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ReplacementFile, KeepsModeOwnerWherePermittedAndGroup) {
    const std::optional<gid_t> group = SecondGroup();
    if (!group) GTEST_SKIP() << "this user has no second group";
    TempDir dir;
    const std::string target = dir.WriteText("talk.qd", "old");
    ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), *group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    qdbase::CReplacementFile file;
    ASSERT_TRUE(file.Open(target.c_str()));
    ASSERT_TRUE(WriteText(file.Descriptor(), "new"));
    ASSERT_TRUE(file.Commit());
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 02640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, *group);
    EXPECT_EQ(dir.Read("talk.qd"), Bytes("new"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"talk.qd"});
}

TEST(ReplacementFile, ANewTargetGetsWhatAFreshFileGets) {
    TempDir dir;
    qdbase::CReplacementFile file;
    ASSERT_TRUE(file.Open(dir.File("new.qd").c_str()));
    ASSERT_TRUE(WriteText(file.Descriptor(), "new"));
    // Nothing appears before the file is complete.
    EXPECT_TRUE(dir.List().empty());
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("new.qd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, qdbase::NewFileMode());
    EXPECT_EQ(dir.Read("new.qd"), Bytes("new"));
}

// In a folder everyone may write (the system's temporary folder), another user plants a link to one of the
// runner's files under the target's name.
TEST(ReplacementFile, ALinkOfAnotherUserIsNotFollowed) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string victim = mine.WriteText("precious", "precious");
    const std::string planted = shared.File("talk.qd");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    if (::lchown(planted.c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "only root gives links away";
    qdbase::CReplacementFile file;
    EXPECT_FALSE(file.Open(planted.c_str()));
    EXPECT_TRUE(file.RefusedLink());
    EXPECT_EQ(mine.Read("precious"), Bytes("precious"));
    EXPECT_EQ(EntryNames(shared.Path()), std::vector<std::string>{"talk.qd"});
}

// What the temporary name holds is checked before it is moved: a link or a second name put in its place
// (another user's swap) is never moved over the target.
TEST(ReplaceWith, MovesOnlyTheFileWritten) {
    TempDir dir;
    const std::string victim = dir.WriteText("victim", "victim");
    const struct {
        const char* what;
        bool (*swap)(const std::string& temporary, const std::string& victim);
    } cases[] = {
        {"the file written", [](const std::string&, const std::string&) { return true; }},
        {"a link",
         [](const std::string& t, const std::string& v) {
             return ::unlink(t.c_str()) == 0 && ::symlink(v.c_str(), t.c_str()) == 0;
         }},
        {"a second name of another file",
         [](const std::string& t, const std::string& v) {
             return ::unlink(t.c_str()) == 0 && ::link(v.c_str(), t.c_str()) == 0;
         }},
    };
    for (const bool replace : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (replace ? ", replacing" : ", placing"));
            const std::string target = dir.File("talk.qd");
            std::filesystem::remove(target);
            if (replace) dir.WriteText("talk.qd", "old");
            std::string temporary;
            const int fd = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", 0600, temporary);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(WriteText(fd, "new"));
            ::close(fd);
            ASSERT_TRUE(c.swap(temporary, victim));
            const bool kept = std::string(c.what) == "the file written";
            const bool moved =
                replace ? qdbase::ReplaceWith(temporary, target) : qdbase::PlaceWithoutReplacing(temporary, target);
            EXPECT_EQ(moved, kept);
            if (!moved) {
                EXPECT_EQ(errno, EBUSY);
            }
            EXPECT_FALSE(std::filesystem::is_symlink(target));
            EXPECT_EQ(dir.Read("talk.qd"), Bytes(kept ? "new" : replace ? "old" : ""));
            EXPECT_EQ(dir.Read("victim"), Bytes("victim"));
            std::filesystem::remove(temporary);
        }
    }
    // Nothing is placed over a file that stands there.
    std::string temporary;
    const int fd = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", 0600, temporary);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(qdbase::PlaceWithoutReplacing(temporary, victim));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.Read("victim"), Bytes("victim"));
}

} // namespace
