// Outputs in a folder other users may write: another user who swaps the new file's name for a link while a
// tool puts it in place, a link another user planted under the output's name, an output only its owner may
// rename over, and a file another program is writing in the folder qdx mends.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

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

// Each tool writing output from in.qd in a directory, and what it says when it refuses another user's link.
struct ToolCase {
    const char* tool;
    std::function<ToolResult(const std::string& directory)> run;
    std::string err;
};

std::vector<ToolCase> ToolCases(const std::string& output) {
    const std::string refused = "Will not follow another user's link " + output;
    return {
        {"qdcut",
         [output](const std::string& d) {
             return RunQdcut(d, {output, "in.qd", "0", "1"});
         },
         refused + ".\n"},
        {"qdpaste",
         [output](const std::string& d) {
             return RunQdpaste(d, {output, "in.qd"});
         },
         refused + ".\n"},
        {"qdx",
         [output](const std::string& d) {
             return RunQdx(d, {"-o" + output, "-tNew", "in.qd"});
         },
         "qdx: Error encountered: " + refused + "\n"},
    };
}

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
    for (const ToolCase& c : ToolCases("out.qd")) {
        const ToolResult r = c.run(shared.Path());
        EXPECT_NE(r.status, 0) << c.tool;
        EXPECT_EQ(r.err, c.err) << c.tool;
        EXPECT_TRUE(ReadFileBytes(victim) == before) << c.tool << ": the runner's file was replaced";
        EXPECT_TRUE(std::filesystem::is_symlink(shared.File("out.qd"))) << c.tool;
        EXPECT_EQ(EntryNames(shared.Path()), (std::vector<std::string>{"in.qd", "out.qd"})) << c.tool;
    }
}

// Another user's link among the output's folders, in a folder everyone may write: sub leads to a folder only
// the runner may write. Every tool refuses it as it refuses such a link at the end, and writes nothing there.
TEST(SharedFolder, ALinkAnotherUserPlantedOnTheWayIsNotFollowed) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string closed = mine.File("closed");
    V3Clip kept = Clip();
    kept.title = "Kept";
    const std::string victim = mine.Write("closed/out.qd", Build(kept));
    const Bytes before = ReadFileBytes(victim);
    shared.Write("in.qd", Build(Clip()));
    ASSERT_EQ(::symlink(closed.c_str(), shared.File("sub").c_str()), 0);
    if (::lchown(shared.File("sub").c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "only root gives links away";
    for (const ToolCase& c : ToolCases("sub/out.qd")) {
        const ToolResult r = c.run(shared.Path());
        EXPECT_NE(r.status, 0) << c.tool;
        EXPECT_EQ(r.err, c.err) << c.tool;
        EXPECT_TRUE(ReadFileBytes(victim) == before) << c.tool << ": the runner's file was replaced";
        EXPECT_EQ(EntryNames(closed), std::vector<std::string>{"out.qd"}) << c.tool;
    }
}

// In a sticky folder, another user's output that the runner may write but not rename over: every tool says so
// before it does any work, and leaves nothing behind.
TEST(SharedFolder, AnOutputOnlyItsOwnerMayRenameOverIsRefusedAtOnce) {
    constexpr uid_t kOwner = 54321;
    TempDir shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string in = shared.Write("in.qd", Build(Clip()));
    V3Clip theirs = Clip();
    theirs.title = "Theirs";
    const std::string out = shared.Write("out.qd", Build(theirs));
    const Bytes before = ReadFileBytes(out);
    ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(in.c_str(), 0644), 0);
    if (::chown(out.c_str(), kOwner, kOwner) != 0) GTEST_SKIP() << "only root makes files of other users";
    const struct {
        const char* tool;
        const char* program;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"qdcut", QDCUT_PROGRAM, {"out.qd", "in.qd", "0", "1"}, "\nCould not open output file out.qd\n."},
        {"qdpaste", QDPASTE_PROGRAM, {"out.qd", "in.qd"}, "Could not open output file out.qd\n."},
        {"qdx",
         QDX_PROGRAM,
         {"-oout.qd", "-tNew", "in.qd"},
         "qdx: Error encountered: Could not create output file out.qd\n"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunTool(c.program, c.tool, c.args, shared.Path(), -1, kNobody);
        EXPECT_NE(r.status, 0) << c.tool;
        EXPECT_EQ(r.err, c.err) << c.tool;
        EXPECT_TRUE(ReadFileBytes(out) == before) << c.tool;
        EXPECT_EQ(EntryNames(shared.Path()), (std::vector<std::string>{"in.qd", "out.qd"})) << c.tool;
    }
}

// qdx mending a folder, or the files a pattern names, passes over a file another program is writing (a run's
// temporary file): rewriting it would take its name from under that program. Named alone, it says so.
TEST(BeingWritten, QdxPassesOverAFileAnotherProgramIsWriting) {
    TempDir dir;
    V3Clip clip = Clip();
    clip.title = "Old";
    const Bytes old = Build(clip);
    const std::string held = dir.Write("tmpencAbc123.tmp", old);
    dir.Write("talk.qd", old);
    const int writer = ::open(held.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // What qdx makes of such a file where nobody writes it.
    TempDir quiet;
    quiet.Write("talk.qd", old);
    ASSERT_EQ(RunQdx(quiet.Path(), {"-tNew", "talk.qd"}).err, "");
    const Bytes rewritten = quiet.Read("talk.qd");
    ASSERT_FALSE(rewritten == old);
    const struct {
        const char* argument;
        std::string err;
    } cases[] = {
        {".", ""},
        {"*.*", ""},
        {"tmpencAbc123.tmp", "qdx: Error encountered: Another program is writing file tmpencAbc123.tmp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        dir.Write("talk.qd", old);
        const ToolResult r = RunQdx(dir.Path(), {"-tNew", c.argument});
        EXPECT_EQ(r.err, c.err);
        EXPECT_TRUE(ReadFileBytes(held) == old) << "the file being written was rewritten";
        if (std::string(c.argument) != "tmpencAbc123.tmp") {
            EXPECT_TRUE(ReadFileBytes(dir.File("talk.qd")) == rewritten);
        }
        EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"talk.qd", "tmpencAbc123.tmp"}));
    }
    // Once its writer is gone (a killed run), it is mended as any other file.
    ::close(writer);
    const ToolResult r = RunQdx(dir.Path(), {"-tNew", "."});
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ReadFileBytes(held) == rewritten);
}

} // namespace
