// A tool whose every data byte was written but whose file could not be finished (here the chunk table
// meets a full disk) fails: it says so, and the previous output stays as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolRun.h"

namespace {

using Runner = ToolResult (*)(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit);

// Wraps RunQdx in a function of the Runner type; the other two tools' runners are used directly.
ToolResult Qdx(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunQdx(directory, args, fileSizeLimit);
}

// A tool to run, its arguments and the exact message expected on standard error when its output
// cannot be finished.
struct FinishFailure {
    const char* name;
    Runner run;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const FinishFailure& c, std::ostream* os) { *os << c.name; }

class ToolFinish : public ::testing::TestWithParam<FinishFailure> {};

TEST_P(ToolFinish, AFailedFinishIsAFailedWrite) {
    const FinishFailure& c = GetParam();
    V4Clip speech;
    speech.title = "Speech";
    speech.data = Interleave4(Pattern(2 * kInt4Block, 7));
    const Bytes source = Build(speech);
    const Bytes old = {'o', 'l', 'd'};

    // The size of the finished output, from a run with room to spare.
    TempDir measured;
    measured.Write("s.qd", source);
    // -1 runs the tool without a file size limit, so the output it writes shows how large a
    // finished file is.
    ASSERT_EQ(c.run(measured.Path(), c.args, -1).err, "");
    const auto complete = static_cast<long>(std::filesystem::file_size(measured.File("out.qd")));

    TempDir dir;
    dir.Write("s.qd", source);
    dir.Write("out.qd", old);
    // One byte short of the finished size: the data fits, and only finishing the file meets the
    // limit.
    const ToolResult r = c.run(dir.Path(), c.args, complete - 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.Read("out.qd"), old);
    EXPECT_EQ(dir.Read("s.qd"), source);
    // The listing shows that the failed run left no temporary or partial file next to the two it
    // started with.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.qd", "s.qd"}));
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolFinish,
                         ::testing::Values(FinishFailure{"Qdpaste",
                                                         RunQdpaste,
                                                         {"out.qd", "s.qd", "s.qd"},
                                                         "Attempt writing to the file out.qd failed.\n"},
                                           FinishFailure{"Qdcut",
                                                         RunQdcut,
                                                         {"out.qd", "s.qd", "0", "2"},
                                                         "\nAttempt writing to the file out.qd failed.\n"},
                                           FinishFailure{"Qdx",
                                                         Qdx,
                                                         {"-oout.qd", "-tOther", "s.qd"},
                                                         "qdx: Error encountered: Could not write file out.qd\n"}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

} // namespace
