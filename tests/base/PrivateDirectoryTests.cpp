// A directory of the runner's own in a folder others may write: what counts as private, and a name somebody
// planted first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "qdbase/PrivateDirectory.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(PrivateDirectory, OnlyAnOwnDirectoryNobodyElseMayEnterIsPrivate) {
    const struct {
        const char* what;
        void (*make)(const std::string& path, const TempDir& tmp);
        bool isPrivate;
    } cases[] = {
        {"directory 0700", [](const std::string& p, const TempDir&) { ::mkdir(p.c_str(), 0700); }, true},
        {"directory others may enter",
         [](const std::string& p, const TempDir&) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0755);
         },
         false},
        {"directory the group may enter",
         [](const std::string& p, const TempDir&) {
             ::mkdir(p.c_str(), 0700);
             ::chmod(p.c_str(), 0710);
         },
         false},
        {"link to a private directory",
         [](const std::string& p, const TempDir& tmp) {
             ::mkdir(tmp.File("elsewhere").c_str(), 0700);
             ::symlink(tmp.File("elsewhere").c_str(), p.c_str());
         },
         false},
        {"file", [](const std::string& p, const TempDir& tmp) { tmp.WriteText(p, "x"); }, false},
        {"nothing", [](const std::string&, const TempDir&) {}, false},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const std::string path = tmp.File("d");
        c.make(path, tmp);
        EXPECT_EQ(qdbase::IsPrivateDirectory(path), c.isPrivate) << c.what;
    }
}

TEST(PrivateDirectory, AFreeNameIsMadePrivateAndReused) {
    TempDir tmp;
    const std::string dir = qdbase::EnsurePrivateDirectory(tmp.Path(), "run-7");
    EXPECT_EQ(dir, tmp.File("run-7"));
    EXPECT_TRUE(S_ISDIR(ModeOf(dir)));
    EXPECT_EQ(ModeOf(dir) & 0777, 0700u);
    EXPECT_EQ(qdbase::EnsurePrivateDirectory(tmp.Path(), "run-7"), dir);
}

// A name taken first, by a link or a directory others may enter, is passed over for a fresh directory, which
// the next call takes again rather than making one more; a planted name of that kind is passed over too.
TEST(PrivateDirectory, APlantedNameIsPassedOver) {
    const struct {
        const char* what;
        void (*plant)(const std::string& path, const TempDir& tmp);
    } cases[] = {
        {"directory others may enter", [](const std::string& p, const TempDir&) { ::mkdir(p.c_str(), 0755); }},
        {"link to a private directory",
         [](const std::string& p, const TempDir& tmp) {
             ::mkdir(tmp.File("elsewhere").c_str(), 0700);
             ::symlink(tmp.File("elsewhere").c_str(), p.c_str());
         }},
        {"file", [](const std::string& p, const TempDir& tmp) { tmp.WriteText(p, "x"); }},
    };
    for (const auto& c : cases) {
        TempDir tmp;
        const std::string planted = tmp.File("run-7");
        c.plant(planted, tmp);
        // Sorted before any name mkdtemp makes: a link to a private directory is no directory of ours.
        ::mkdir(tmp.File("other").c_str(), 0700);
        ::symlink(tmp.File("other").c_str(), (planted + "-000000").c_str());
        const std::string dir = qdbase::EnsurePrivateDirectory(tmp.Path(), "run-7");
        EXPECT_NE(dir, planted) << c.what;
        EXPECT_NE(dir, planted + "-000000") << c.what;
        EXPECT_EQ(dir.rfind(planted + "-", 0), 0u) << c.what;
        EXPECT_TRUE(S_ISDIR(ModeOf(dir)) && (ModeOf(dir) & 0777) == 0700) << c.what;
        EXPECT_EQ(qdbase::EnsurePrivateDirectory(tmp.Path(), "run-7"), dir) << c.what;
    }
}

} // namespace
