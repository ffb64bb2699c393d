// A new file that takes a target's place: what it keeps of the file it replaces, a target that is another
// user's link, and a temporary name that no longer holds the file written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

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

// Asking for the mode leaves the umask alone: a file another thread creates meanwhile still gets the mask.
TEST(NewFileMode, LeavesTheMaskOfOtherThreadsAlone) {
    const mode_t saved = ::umask(022);
    TempDir dir;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        while (!done) EXPECT_EQ(qdbase::NewFileMode(), 0644u);
    });
    const std::string path = dir.File("made");
    int unmasked = 0;
    for (int i = 0; i < 2000; ++i) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        if ((st.st_mode & 0777) != 0644) ++unmasked;
        ::close(fd);
        ::unlink(path.c_str());
    }
    done = true;
    asker.join();
    ::umask(saved);
    EXPECT_EQ(unmasked, 0);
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

// What the temporary name holds is checked before it is moved: a link, a second name or another file put in
// its place (another user's swap, a tool that rewrote the file by rename) is never moved over the target.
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
        {"another file renamed over it",
         [](const std::string& t, const std::string&) {
             const std::string other = t + ".snapshot";
             const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd >= 0 && WriteText(fd, "snap") && ::close(fd) == 0 && ::rename(other.c_str(), t.c_str()) == 0;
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
            qdbase::FileId written;
            ASSERT_TRUE(qdbase::IdentifyDescriptor(fd, written));
            ASSERT_TRUE(WriteText(fd, "new"));
            ::close(fd);
            ASSERT_TRUE(c.swap(temporary, victim));
            const bool kept = std::string(c.what) == "the file written";
            const bool moved = replace ? qdbase::ReplaceWith(temporary, written, target)
                                       : qdbase::PlaceWithoutReplacing(temporary, written, target);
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
    qdbase::FileId written;
    ASSERT_TRUE(qdbase::IdentifyDescriptor(fd, written));
    ::close(fd);
    EXPECT_FALSE(qdbase::PlaceWithoutReplacing(temporary, written, victim));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(dir.Read("victim"), Bytes("victim"));
}

// A rewrite takes the name only while it still holds the file the new contents were made from: a file another
// program put there meanwhile stays, and the rewrite keeps its own name.
TEST(ReplaceWith, ARewriteReplacesOnlyTheFileItRead) {
    TempDir dir;
    const std::string target = dir.WriteText("talk.qd", "read");
    qdbase::FileId read;
    ASSERT_TRUE(qdbase::IdentifyPath(target.c_str(), read));
    std::string temporary;
    const int fd = qdbase::CreateUniqueFile(dir.Path(), ".qd", "", 0600, temporary);
    ASSERT_GE(fd, 0);
    qdbase::FileId written;
    ASSERT_TRUE(qdbase::IdentifyDescriptor(fd, written));
    ::close(fd);
    dir.WriteText("newer", "newer");
    ASSERT_EQ(::rename(dir.File("newer").c_str(), target.c_str()), 0);
    EXPECT_FALSE(qdbase::ReplaceWith(temporary, written, target, &read));
    EXPECT_EQ(errno, ESTALE);
    EXPECT_EQ(dir.Read("talk.qd"), Bytes("newer"));
    EXPECT_TRUE(std::filesystem::exists(temporary));
    qdbase::FileId now;
    ASSERT_TRUE(qdbase::IdentifyPath(target.c_str(), now));
    EXPECT_TRUE(qdbase::ReplaceWith(temporary, written, target, &now));
    EXPECT_EQ(dir.Read("talk.qd"), Bytes(""));
}

} // namespace

// Whether new contents may go to a target, by the rules a replacement applies: what stands there, whose link
// leads there, and the effective user's rights, not the real one's (a program run with another's rights).
TEST(MayReplace, FollowsTheRulesOfAReplacement) {
    TempDir dir;
    dir.WriteText("file", "x");
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("own link").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("file").c_str(), dir.File("planted").c_str()), 0);
    const bool gaveAway = ::lchown(dir.File("planted").c_str(), kNobody, kNobody) == 0;
    const struct {
        const char* what;
        const char* name;
        bool may;
        bool refusedLink;
    } cases[] = {
        {"nothing there", "new", true, false},
        {"a regular file", "file", true, false},
        {"the user's own link to one", "own link", true, false},
        {"a folder", "folder", false, false},
        {"in a folder that is not there", "missing/new", false, false},
        {"another user's link", "planted", false, true},
    };
    for (const auto& c : cases) {
        if (!gaveAway && c.refusedLink) continue;
        bool refused = !c.refusedLink;
        EXPECT_EQ(qdbase::MayReplace(dir.File(c.name).c_str(), refused), c.may) << c.what;
        EXPECT_EQ(refused, c.refusedLink) << c.what;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "only root runs with a real user of nobody";
    ASSERT_EQ(::chmod(dir.File("file").c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0700), 0);
    ASSERT_EQ(::setresuid(kNobody, 0, 0), 0);
    bool refused = true;
    const bool may = qdbase::MayReplace(dir.File("file").c_str(), refused);
    const bool mayNew = qdbase::MayReplace(dir.File("new").c_str(), refused);
    ASSERT_EQ(::setresuid(0, 0, 0), 0);
    EXPECT_TRUE(may);
    EXPECT_TRUE(mayNew);
    EXPECT_FALSE(refused);
}

// A temporary name is removed only while it stands for the file made: another file or a link put under it
// since stays.
TEST(RemoveIfStill, RemovesOnlyTheFileMade) {
    TempDir dir;
    const std::string victim = dir.WriteText("victim", "victim");
    const struct {
        const char* what;
        bool (*swap)(const std::string& temporary, const std::string& victim);
        bool removed;
    } cases[] = {
        {"the file made", [](const std::string&, const std::string&) { return true; }, true},
        // Made before the file made goes, so that neither can get its inode.
        {"another file",
         [](const std::string& t, const std::string& v) {
             return ::link(v.c_str(), (t + ".new").c_str()) == 0 && ::rename((t + ".new").c_str(), t.c_str()) == 0;
         },
         false},
        {"a link to the file made",
         [](const std::string& t, const std::string&) {
             return ::link(t.c_str(), (t + ".moved").c_str()) == 0 &&
                    ::symlink((t + ".moved").c_str(), (t + ".new").c_str()) == 0 &&
                    ::rename((t + ".new").c_str(), t.c_str()) == 0;
         },
         false},
        {"a link to another file",
         [](const std::string& t, const std::string& v) {
             return ::symlink(v.c_str(), (t + ".new").c_str()) == 0 && ::rename((t + ".new").c_str(), t.c_str()) == 0;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string temporary;
        const int fd = qdbase::CreateUniqueFile(dir.Path(), "tmpenc", ".tmp", 0600, temporary);
        ASSERT_GE(fd, 0);
        qdbase::FileId made;
        ASSERT_TRUE(qdbase::IdentifyDescriptor(fd, made));
        ::close(fd);
        ASSERT_TRUE(c.swap(temporary, victim));
        qdbase::RemoveIfStill(temporary, made);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temporary)), !c.removed);
        EXPECT_EQ(dir.Read("victim"), Bytes("victim"));
        std::filesystem::remove(temporary);
        std::filesystem::remove(temporary + ".moved");
    }
}

// A part kept beside a file it may not replace takes the first free part name, or keeps its own where all
// are taken, named in full either way; an error other than a taken name ends the search at once. A name
// that would be too long for the folder gets a shorter stem, never cut inside a character.
TEST(PlacePartBeside, TakesTheFirstFreePartName) {
    TempDir dir;
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.Path());
    const std::string full = std::filesystem::current_path().string();
    const std::string longStem(248, 't');
    // 124 two-byte letters: 248 bytes, cut to an odd count of bytes.
    std::string accented;
    for (int i = 0; i < 124; ++i) accented += "\xc3\xa9";
    const struct {
        const char* what;
        std::string target;
        std::vector<std::string> taken; // part names there already
        bool placed;
        std::string name; // where the part is; empty: its own name
        int error;
    } cases[] = {
        {"no part there", "talk.qd", {}, true, "talk.part.qd", 0},
        {"the first taken", "talk.qd", {"talk.part.qd"}, true, "talk.part2.qd", 0},
        {"a name without extension", "talk", {}, true, "talk.part", 0},
        {"all taken", "talk.qd", {"*"}, true, "", 0},
        {"a name of 251 bytes", longStem + ".qd", {}, true, longStem.substr(0, 247) + ".part.qd", 0},
        {"a name of 251 bytes, its part taken",
         longStem + ".qd",
         {longStem.substr(0, 247) + ".part.qd"},
         true,
         longStem.substr(0, 246) + ".part2.qd",
         0},
        {"a long name of two-byte letters", accented + ".qd", {}, true, accented.substr(0, 246) + ".part.qd", 0},
        {"an extension too long for any stem", "t." + std::string(250, 'x'), {}, false, "", ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : EntryNames(full)) std::filesystem::remove(name);
        for (const std::string& name : c.taken) {
            if (name != "*") {
                dir.WriteText(name, "taken");
                continue;
            }
            for (int n = 1; n <= 100; ++n) {
                dir.WriteText("talk.part" + (n > 1 ? std::to_string(n) : std::string()) + ".qd", "taken");
            }
        }
        std::string temporary;
        const int fd = qdbase::CreateUniqueFile(".", "tmpenc", ".tmp", 0600, temporary);
        ASSERT_GE(fd, 0);
        qdbase::FileId written;
        ASSERT_TRUE(qdbase::IdentifyDescriptor(fd, written));
        ASSERT_TRUE(WriteText(fd, "part"));
        ::close(fd);
        std::string placed;
        errno = 0;
        EXPECT_EQ(qdbase::PlacePartBeside(temporary, written, c.target, placed), c.placed);
        if (!c.placed) {
            EXPECT_EQ(errno, c.error);
        }
        const std::string expected = full + "/" + (c.name.empty() ? temporary.substr(2) : c.name);
        EXPECT_EQ(placed, expected);
        if (c.placed) {
            EXPECT_EQ(ReadFileText(placed), "part");
        }
        EXPECT_EQ(std::filesystem::exists(temporary), !c.placed || c.name.empty());
        EXPECT_EQ(EntryNames(full).size(), c.taken.empty() ? 1u : c.taken[0] == "*" ? 101u : 2u);
    }
    std::filesystem::current_path(here);
}
