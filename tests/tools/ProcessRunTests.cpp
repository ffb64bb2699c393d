// The runner the program tests start tools with: a program that cannot be started says why, and another user
// runs a program that lies where only its owner may enter (a checkout in a home directory of mode 0700).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ProcessRun.h"
#include "TempDir.h"

namespace {

ProcessOptions In(const std::string& directory, long user = -1) {
    ProcessOptions options;
    options.directory = directory;
    options.user = user;
    return options;
}

TEST(ProcessRun, AProgramThatCannotStartSaysWhy) {
    TempDir dir;
    dir.WriteText("not-a-program", "plain text\n");
    ::chmod(dir.File("not-a-program").c_str(), 0644);
    const struct {
        std::string program;
        ProcessOptions options;
        std::string err;
    } cases[] = {
        {dir.File("missing"), {}, "cannot run " + dir.File("missing") + ": exec: No such file or directory\n"},
        {dir.File("not-a-program"), {}, "cannot run " + dir.File("not-a-program") + ": exec: Permission denied\n"},
        {"/bin/true", In(dir.File("no-such-directory")), "cannot run /bin/true: chdir: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = RunProcess(c.program, {}, c.options);
        EXPECT_EQ(r.status, 127) << c.program;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(ProcessRun, AnotherUserRunsAProgramFromAPrivateDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may run a program as another user";
    TempDir home;
    ASSERT_EQ(::chmod(home.Path().c_str(), 0700), 0);
    const std::string program = home.File("checkout/id");
    std::filesystem::create_directories(home.File("checkout"));
    std::filesystem::copy_file("/usr/bin/id", program);
    TempDir work;
    ASSERT_EQ(::chmod(work.Path().c_str(), 0777), 0);
    const ProcessResult r = RunProcess(program, {"-u"}, In(work.Path(), 65534));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "65534\n");
    EXPECT_EQ(r.status, 0);
}

} // namespace
