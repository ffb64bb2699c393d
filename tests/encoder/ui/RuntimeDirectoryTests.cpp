// The runtime directory a session without one gets: the user's own and private (a planted name is the
// private directory rule's, tested with it).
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

} // namespace
