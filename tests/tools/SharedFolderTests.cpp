// Outputs in a folder other users may write: another user who swaps the new file's name for a link while a
// tool puts it in place, and a link another user planted under the output's name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "NameSwapper.h"
#include "RaceOutcome.h"
#include "ToolRun.h"

namespace {

constexpr uid_t kNobody = 65534;

V3Clip Clip() {
    V3Clip c;
    c.title = "Shared";
    c.data = Pattern(6400, 8);
    return c;
}

// The cut of the whole clip, as qdcut writes it.
Bytes WholeCut() {
    V3Clip c = Clip();
    c.data = Slice(Clip().data, 0, 6400);
    return Build(c);
}

const Bytes kPrecious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};

// The other user puts a link to the runner's file in place of each name the new file gets on its way to the
// output. A cut that reports success has its output there, as a file; the runner's file stays as it was.
TEST(SharedFolder, ASwappedNewFileNameRedirectsNoWrite) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 0777), 0);
    const std::string victim = mine.Write("precious", kPrecious);
    shared.Write("in.qd", Build(Clip()));
    RaceOutcome outcome;
    for (; outcome.runs < 10; ++outcome.runs) {
        std::filesystem::remove(shared.File("out.qd"));
        shared.Write("out.qd", {'o', 'l', 'd'});
        NameSwapper swapper(shared.Path(), ".qd", victim);
        if (!swapper.Running()) GTEST_SKIP() << "only root can run the other user";
        const ToolResult r = RunQdcut(shared.Path(), {"out.qd", "in.qd", "0", "6.4"});
        outcome.swaps += swapper.Stop();
        if (ReadFileBytes(victim) != kPrecious) {
            ++outcome.overwritten;
            mine.Write("precious", kPrecious);
        }
        if (r.status == 0 && (std::filesystem::is_symlink(shared.File("out.qd")) ||
                              ReadFileBytes(shared.File("out.qd")) != WholeCut())) {
            ++outcome.lost;
        }
    }
    outcome.Expect("cuts");
}

// In a folder everyone may write (sticky, as the system's temporary folder), another user made the output's
// name a link to one of the runner's files: every tool refuses it with a message and leaves the file alone.
TEST(SharedFolder, ALinkAnotherUserPlantedAtTheOutputIsNotFollowed) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string victim = mine.Write("precious.qd", Build(Clip()));
    const Bytes before = ReadFileBytes(victim);
    shared.Write("in.qd", Build(Clip()));
    ASSERT_EQ(::symlink(victim.c_str(), shared.File("out.qd").c_str()), 0);
    if (::lchown(shared.File("out.qd").c_str(), kNobody, kNobody) != 0) {
        GTEST_SKIP() << "only root gives links away";
    }
    const struct {
        const char* tool;
        ToolResult (*run)(const std::string& directory);
        std::string err;
    } cases[] = {
        {"qdcut",
         [](const std::string& d) {
             return RunQdcut(d, {"out.qd", "in.qd", "0", "1"});
         },
         "Will not follow another user's link out.qd.\n"},
        {"qdpaste",
         [](const std::string& d) {
             return RunQdpaste(d, {"out.qd", "in.qd"});
         },
         "Will not follow another user's link out.qd.\n"},
        {"qdx",
         [](const std::string& d) {
             return RunQdx(d, {"-oout.qd", "-tNew", "in.qd"});
         },
         "qdx: Error encountered: Will not follow another user's link out.qd\n"},
    };
    for (const auto& c : cases) {
        const ToolResult r = c.run(shared.Path());
        EXPECT_NE(r.status, 0) << c.tool;
        EXPECT_EQ(r.err, c.err) << c.tool;
        EXPECT_TRUE(ReadFileBytes(victim) == before) << c.tool << ": the runner's file was replaced";
        EXPECT_TRUE(std::filesystem::is_symlink(shared.File("out.qd"))) << c.tool;
        EXPECT_EQ(EntryNames(shared.Path()), (std::vector<std::string>{"in.qd", "out.qd"})) << c.tool;
    }
}

} // namespace
