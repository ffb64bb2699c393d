// The runtime directory a session without one gets: the user's own, private, and never one somebody planted.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "ui/session/RuntimeDirectory.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(RuntimeDirectory, ASessionsOwnDirectoryIsKept) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
    EXPECT_EQ(EnsureRuntimeDirectory(), "/run/user/4242");
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/run/user/4242");
}

TEST(RuntimeDirectory, WithoutOneAPrivateDirectoryIsMadeAndReused) {
    TempDir tmp;
    ScopedEnv base("TMPDIR", tmp.Path());
    ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    const std::string dir = EnsureRuntimeDirectory();
    EXPECT_EQ(dir, tmp.File("quendel-runtime-" + std::to_string(::geteuid())));
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), dir.c_str());
    EXPECT_TRUE(S_ISDIR(ModeOf(dir)));
    EXPECT_EQ(ModeOf(dir) & 0777, 0700u);
    ScopedEnv again("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(EnsureRuntimeDirectory(), dir);
}

// A name taken first, by a link or a directory others may enter, is passed over for a fresh directory, which
// the next run takes again rather than making one more; a planted name of that kind is passed over too.
TEST(RuntimeDirectory, APlantedNameIsPassedOver) {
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
        ScopedEnv base("TMPDIR", tmp.Path());
        ScopedEnv runtime("XDG_RUNTIME_DIR", "");
        const std::string planted = tmp.File("quendel-runtime-" + std::to_string(::geteuid()));
        c.plant(planted, tmp);
        // Sorted before any name mkdtemp makes: a link to a private directory is no directory of ours.
        ::mkdir(tmp.File("other").c_str(), 0700);
        ::symlink(tmp.File("other").c_str(), (planted + "-000000").c_str());
        const std::string dir = EnsureRuntimeDirectory();
        EXPECT_NE(dir, planted) << c.what;
        EXPECT_NE(dir, planted + "-000000") << c.what;
        EXPECT_EQ(dir.rfind(planted + "-", 0), 0u) << c.what;
        EXPECT_TRUE(S_ISDIR(ModeOf(dir)) && (ModeOf(dir) & 0777) == 0700) << c.what;
        ScopedEnv again("XDG_RUNTIME_DIR", "");
        EXPECT_EQ(EnsureRuntimeDirectory(), dir) << c.what;
    }
}

} // namespace
