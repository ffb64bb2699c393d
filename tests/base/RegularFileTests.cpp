// Opening only regular files, without waiting on the way, and following links by the one rule.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "FifoWait.h"
#include "TempDir.h"
#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"

namespace {

constexpr uid_t kNobody = 65534;

struct Kind {
    const char* name;
    std::string path; // what the open is given
    std::string fifo; // a FIFO the open might wait on
};

struct Way {
    const char* name;
    int flags;
};

// One of each kind in dir: a regular file "file" holding "text", a FIFO, a directory, a device, a link to the
// file and one to the FIFO, and nothing.
std::vector<Kind> EveryKindIn(TempDir& dir) {
    const std::string file = dir.WriteText("file", "text");
    const std::string fifo = dir.File("fifo");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(::symlink(file.c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(::symlink(fifo.c_str(), dir.File("link-to-fifo").c_str()), 0);
    return {
        {"regular file", file, ""},
        {"FIFO", fifo, fifo},
        {"directory", dir.Path(), ""},
        {"device", "/dev/null", ""},
        {"link to a regular file", dir.File("link"), ""},
        {"link to a FIFO", dir.File("link-to-fifo"), fifo},
        {"nothing", dir.File("absent"), ""},
    };
}

// errno of every kind opened every way; 0: the file opens.
TEST(OpenRegularFile, OnlyRegularFilesOpenAndNothingWaits) {
    TempDir dir;
    const std::vector<Kind> kinds = EveryKindIn(dir);
    const Way ways[] = {
        {"read", O_RDONLY},
        {"write", O_WRONLY},
        {"create", O_RDWR | O_CREAT},
    };
    // A FIFO without a reader refuses a writer that does not wait (ENXIO); every other refusal of a file that
    // opened is EINVAL, of a directory EISDIR.
    const int expected[][3] = {
        {0, 0, 0},                // regular file
        {EINVAL, ENXIO, EINVAL},  // FIFO
        {EISDIR, EISDIR, EISDIR}, // directory
        {EINVAL, EINVAL, EINVAL}, // device
        {0, 0, 0},                // link to a regular file
        {EINVAL, ENXIO, EINVAL},  // link to a FIFO
        {ENOENT, ENOENT, 0},      // nothing: created
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        for (std::size_t w = 0; w < std::size(ways); ++w) {
            SCOPED_TRACE(std::string(kinds[k].name) + ", " + ways[w].name);
            std::filesystem::remove(dir.File("absent"));
            const auto open = [&] {
                errno = 0;
                const int fd = qdbase::OpenRegularFile(kinds[k].path.c_str(), ways[w].flags, 0600);
                return std::pair(fd, errno);
            };
            const auto result = kinds[k].fifo.empty() ? std::optional(open()) : CallBesideFifo(kinds[k].fifo, open);
            ASSERT_TRUE(result.has_value()) << "the open waited on the FIFO";
            const auto [fd, error] = *result;
            if (expected[k][w] != 0) {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(error, expected[k][w]) << std::strerror(error);
                continue;
            }
            ASSERT_GE(fd, 0) << std::strerror(error);
            // It reads and writes as any file does: waiting, and not passed on to programs it starts.
            const int status = ::fcntl(fd, F_GETFL);
            EXPECT_EQ(status & O_NONBLOCK, 0);
            EXPECT_EQ(status & O_ACCMODE, ways[w].flags & O_ACCMODE);
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
            ::close(fd);
        }
    }
    EXPECT_EQ(dir.Read("file"), std::vector<std::uint8_t>({'t', 'e', 'x', 't'}));
}

// The same kinds asked about by name: what opens is regular, the rest is told by errno, and nothing is opened
// that could wait.
TEST(IsRegularFile, TellsTheKindWithoutOpening) {
    TempDir dir;
    const std::vector<Kind> kinds = EveryKindIn(dir);
    // errno for each kind in turn; 0: a regular file.
    const int expected[] = {0, EINVAL, EISDIR, EINVAL, 0, EINVAL, ENOENT};
    ASSERT_EQ(kinds.size(), std::size(expected));
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        SCOPED_TRACE(kind.name);
        const auto ask = [&kind] {
            errno = 0;
            const bool regular = qdbase::IsRegularFile(kind.path.c_str());
            return std::pair(regular, errno);
        };
        const auto result = kind.fifo.empty() ? std::optional(ask()) : CallBesideFifo(kind.fifo, ask);
        ASSERT_TRUE(result.has_value()) << "the question waited on the FIFO";
        EXPECT_EQ(result->first, expected[k] == 0);
        if (expected[k] != 0) {
            EXPECT_EQ(result->second, expected[k]) << std::strerror(result->second);
        }
    }
}

TEST(OpenRegularFile, NoFollowRefusesALink) {
    TempDir dir;
    const std::string file = dir.WriteText("file", "text");
    ASSERT_EQ(::symlink(file.c_str(), dir.File("link").c_str()), 0);
    EXPECT_EQ(qdbase::OpenRegularFile(dir.File("link").c_str(), O_RDONLY | O_NOFOLLOW), -1);
    EXPECT_EQ(errno, ELOOP);
}

TEST(SameFile, OneFileByEveryNameAndTwoFilesNever) {
    TempDir dir;
    const std::string a = dir.WriteText("a", "x"), b = dir.WriteText("b", "x");
    ASSERT_EQ(::symlink(a.c_str(), dir.File("link").c_str()), 0);
    ASSERT_EQ(::link(a.c_str(), dir.File("hard").c_str()), 0);
    EXPECT_TRUE(qdbase::IsSameFile(a.c_str(), dir.File("link").c_str()));
    EXPECT_TRUE(qdbase::IsSameFile(a.c_str(), dir.File("hard").c_str()));
    EXPECT_TRUE(qdbase::IsSameFile(a.c_str(), (dir.Path() + "/./a").c_str()));
    EXPECT_FALSE(qdbase::IsSameFile(a.c_str(), b.c_str()));
    EXPECT_FALSE(qdbase::IsSameFile(a.c_str(), dir.File("absent").c_str()));
    EXPECT_FALSE(qdbase::IsSameFile("", ""));
}

TEST(FollowLinks, ToTheFileTheyNameByTheOneRule) {
    TempDir dir;
    const std::string file = dir.WriteText("real/file", "x");
    ASSERT_EQ(::symlink("real/file", dir.File("relative").c_str()), 0);
    ASSERT_EQ(::symlink(dir.File("relative").c_str(), dir.File("chain").c_str()), 0);
    ASSERT_EQ(::symlink("real/new", dir.File("dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
    const struct {
        const char* name;
        qdbase::LinkEnd end;
        std::string target;
    } cases[] = {
        {"real/file", qdbase::LinkEnd::kFollowed, dir.File("real/file")},
        {"relative", qdbase::LinkEnd::kFollowed, dir.Path() + "/real/file"},
        {"chain", qdbase::LinkEnd::kFollowed, dir.Path() + "/real/file"},
        {"dangling", qdbase::LinkEnd::kFollowed, dir.Path() + "/real/new"},
        {"absent", qdbase::LinkEnd::kFollowed, dir.File("absent")},
        {"loop", qdbase::LinkEnd::kFailed, ""},
    };
    for (const auto& c : cases) {
        std::string target;
        EXPECT_EQ(qdbase::FollowLinks(dir.File(c.name), target), c.end) << c.name;
        if (c.end == qdbase::LinkEnd::kFollowed) {
            EXPECT_EQ(target, c.target) << c.name;
        }
    }
    EXPECT_EQ(qdbase::DirectoryOf("talk.qd"), ".");
    EXPECT_EQ(qdbase::DirectoryOf("/talk.qd"), "/");
    EXPECT_EQ(qdbase::DirectoryOf("a/b/talk.qd"), "a/b");
}

// Another user's link may lead anywhere: it is refused wherever it lies, also as one link of a chain.
TEST(FollowLinks, ALinkOfAnotherUserIsRefused) {
    TempDir dir;
    const std::string file = dir.WriteText("file", "x");
    ASSERT_EQ(::symlink(file.c_str(), dir.File("theirs").c_str()), 0);
    if (::lchown(dir.File("theirs").c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "only root gives links away";
    ASSERT_EQ(::symlink(dir.File("theirs").c_str(), dir.File("ours").c_str()), 0);
    for (const char* name : {"theirs", "ours"}) {
        std::string target;
        EXPECT_EQ(qdbase::FollowLinks(dir.File(name), target), qdbase::LinkEnd::kRefused) << name;
    }
    EXPECT_TRUE(qdbase::MayFollowLinkOf(::geteuid()));
    EXPECT_TRUE(qdbase::MayFollowLinkOf(0));
    EXPECT_FALSE(qdbase::MayFollowLinkOf(kNobody));
}

// A link among the folders on the way is held to the rule of the folder it lies in: in one anyone may add
// names to (world-writable, or sticky as the system's temporary folder), only the runner's, root's and the
// folder owner's are followed; elsewhere the folder's owner chose who may put links there. The same names
// from the folder itself, as relative paths, give the same answers.
TEST(FollowLinks, ALinkOnTheWayIsHeldToTheRuleOfItsFolder) {
    TempDir dir;
    const std::string closed = dir.File("root-only");
    ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
    const struct {
        const char* folder;
        mode_t mode;
        uid_t owner;
    } folders[] = {{"share", 01777, 0}, {"open", 0777, 0}, {"mine", 0755, 0}, {"nobodys", 01777, kNobody}};
    for (const auto& f : folders) {
        ASSERT_EQ(::mkdir(dir.File(f.folder).c_str(), 0700), 0);
        ASSERT_EQ(::chmod(dir.File(f.folder).c_str(), f.mode), 0);
        if (::chown(dir.File(f.folder).c_str(), f.owner, f.owner) != 0) GTEST_SKIP() << "only root gives files away";
    }
    const struct {
        const char* name;
        std::string to;
        uid_t owner;
    } links[] = {
        {"share/theirs", closed, kNobody},
        {"share/ours", closed, 0},
        {"share/relative", "theirs", 0},
        {"open/theirs", closed, kNobody},
        {"mine/theirs", closed, kNobody},
        {"mine/through", dir.File("share/theirs"), 0},
        {"mine/to-their-way", dir.File("share/theirs/out.qd"), 0},
        {"nobodys/theirs", closed, kNobody},
    };
    for (const auto& l : links) {
        ASSERT_EQ(::symlink(l.to.c_str(), dir.File(l.name).c_str()), 0) << l.name;
        ASSERT_EQ(::lchown(dir.File(l.name).c_str(), l.owner, l.owner), 0) << l.name;
    }
    const struct {
        const char* path;
        qdbase::LinkEnd end;
    } cases[] = {
        {"share/theirs/out.qd", qdbase::LinkEnd::kRefused},
        {"share/theirs/", qdbase::LinkEnd::kRefused},
        {"share/theirs/../out.qd", qdbase::LinkEnd::kRefused},
        {"share/./theirs/sub/out.qd", qdbase::LinkEnd::kRefused},
        {"share/ours/out.qd", qdbase::LinkEnd::kFollowed},
        {"share/relative/out.qd", qdbase::LinkEnd::kRefused},
        {"open/theirs/out.qd", qdbase::LinkEnd::kRefused},
        {"mine/theirs/out.qd", qdbase::LinkEnd::kFollowed},
        {"mine/through/out.qd", qdbase::LinkEnd::kRefused},
        {"mine/to-their-way", qdbase::LinkEnd::kRefused},
        {"nobodys/theirs/out.qd", qdbase::LinkEnd::kFollowed},
        // At the end a link is the runner's or root's, wherever it lies.
        {"mine/theirs", qdbase::LinkEnd::kRefused},
    };
    const std::string here = std::filesystem::current_path().string();
    for (const bool relative : {false, true}) {
        if (relative) std::filesystem::current_path(dir.Path());
        for (const auto& c : cases) {
            const std::string path = relative ? std::string(c.path) : dir.File(c.path);
            std::string target;
            EXPECT_EQ(qdbase::FollowLinks(path, target), c.end) << path;
            if (c.end == qdbase::LinkEnd::kFollowed) {
                EXPECT_EQ(target, path);
            }
        }
    }
    std::filesystem::current_path(here);
}

} // namespace
