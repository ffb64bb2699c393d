// qdcut run as a program: the cut file, the progress line, the messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "ToolRun.h"

namespace {

// Printed at the end of the usage text and after a range error.
const std::string kFormats = "Usage:  qdcut output.qd input.qd StartTime EndTime\n"
                             "StartTime Format:  [[[days:]hours:]minutes:]seconds[.tenths]\n"
                             "EndTime Format: [+][[[days:]hours:]minutes:]seconds[.tenths]\n";

const std::string kUsage = "QDCUT   Quendel File Editing Utility (32-bit)  Version 2.0   02-15-96\n"
                           "Copyright (C) 1996 The Quendel Team. All rights reserved.\n"
                           "\n" +
                           kFormats;

// Printed when the output name does not end in ".qd", even when the name is shorter than the
// extension.
const std::string kExtensionWarning =
    "Warning: output file must have a .qd extension\n         in order to be played by the Quendel Player.\n";

// 64 tenths at 100 bytes per tenth.
V3Clip Clip() {
    // Has a stream tag so the cuts can show it is dropped; 64 tenths at 100 bytes per tenth, as in
    // the edit layer's tests.
    V3Clip c;
    c.title = "Cut";
    c.author = "By";
    c.flags = 2;
    c.streamTag = "tag";
    c.data = Pattern(6400, 8);
    return c;
}

// The cut of Clip's bytes [from, to).
Bytes CutOf(std::size_t from, std::size_t to) {
    // The cut keeps the clip's title, author and flags but not its stream tag.
    V3Clip c = Clip();
    c.streamTag.clear();
    c.data = Slice(Clip().data, from, to);
    return Build(c);
}

// Each report is written as a carriage return and " N %", rewriting one line of standard output.
std::string Progress(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += "\r " + std::to_string(v) + " %";
    return s;
}

const Bytes kOld = {'o', 'l', 'd'};

// Each case gives the files before the run, the arguments, the exit status, the expected standard
// output and error, the files whose contents are checked and the names the directory holds after
// it.
std::vector<ToolCase> Cases() {
    const Files input = {{"in.qd", Build(Clip())}};
    const Files inputAndOld = {{"in.qd", Build(Clip())}, {"out.qd", kOld}};
    V3Clip flavor0 = Clip();
    flavor0.flavor = 0;
    const Bytes natural = Pattern(5 * kInt4Block, 9);
    V4Clip speech;
    speech.data = Interleave4(natural);
    V4Clip speechCut;
    // Blocks 1 to 3 as they lie in the file, still interleaved: a cut from 2 s to 5 s takes whole
    // blocks.
    speechCut.data = Slice(speech.data, kInt4Block, 4 * kInt4Block);
    V3Clip cutShort = Clip(); // 30 of the 64 tenths its header gives
    cutShort.dataLength = 6400;
    cutShort.data = Slice(cutShort.data, 0, 3000);
    const Files shortInput = {{"short.qd", Build(cutShort)}};
    // The cases that fail on this input print it and leave no output file.
    const std::string shortErr = "\nInput file short.qd is shorter than its header says.\n";
    V4Clip unknownOrder;
    unknownOrder.interleaverId = "Int5";
    // An interleaver the tools cannot undo: the cut reports 0 % and then fails to read.
    unknownOrder.data = Pattern(2 * kInt4Block, 6);

    // The cases keep their packed layout: a case reads as a few lines.
    // clang-format off
    return {
        {"ThreeArguments", input, {"out.qd", "in.qd", "1"}, 1, "", kUsage, {}, {"in.qd"}},
        {"FiveArguments", input, {"out.qd", "in.qd", "1", "2", "3"}, 1, "", kUsage, {}, {"in.qd"}},
        {"CutsARange", input, {"out.qd", "in.qd", "1.2", "+2.4"}, 0,
         Progress({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}), "", {{"out.qd", CutOf(1200, 3600)}}, {"in.qd", "out.qd"}},
        {"ReplacesAnExistingOutput", inputAndOld, {"out.qd", "in.qd", "0:6", "6.4"}, 0, Progress({60, 100}), "",
         {{"out.qd", CutOf(6000, 6400)}}, {"in.qd", "out.qd"}},
        {"EndBeyondTheClip", input, {"out.qd", "in.qd", "6", "10"}, 0, Progress({60, 100}),
         "\nWarning: EndTime 10 is beyond the range of the clip.\n", {{"out.qd", CutOf(6000, 6400)}},
         {"in.qd", "out.qd"}},
        {"StartBeyondTheClip", input, {"out.qd", "in.qd", "10", "+1"}, 0, "",
         "\nWarning: StartTime 10 is beyond the range of the clip.\nWarning: EndTime +1 is beyond the range of the "
         "clip.\nOutput file out.qd contains no audio data.\n",
         {{"out.qd", CutOf(0, 0)}}, {"in.qd", "out.qd"}},
        {"EndBeforeStart", inputAndOld, {"out.qd", "in.qd", "2:00", "1:00"}, 1, "",
         "\nError: StartTime must occur before EndTime.\n" + kFormats, {{"out.qd", kOld}}, {"in.qd", "out.qd"}},
        {"EndBeforeStartLeavesNoFile", input, {"out.qd", "in.qd", "2", "1.9"}, 1, "",
         "\nError: StartTime must occur before EndTime.\n" + kFormats, {}, {"in.qd"}},
        {"InputNotAClip", {{"bad.qd", {'b', 'a', 'd', '!', '!', '!'}}, {"out.qd", kOld}}, {"out.qd", "bad.qd", "0", "1"},
         1, "", "\nInput file bad.qd is not a Quendel file.\n", {{"out.qd", kOld}}, {"bad.qd", "out.qd"}},
        {"InputMissing", {{"out.qd", kOld}}, {"out.qd", "none.qd", "0", "1"}, 1, "",
         "\nCould not open input file none.qd.\n", {{"out.qd", kOld}}, {"out.qd"}},
        {"OutputIsTheInput", input, {"in.qd", "in.qd", "0", "1"}, 1, "", "\nCould not open output file in.qd\n.", input,
         {"in.qd"}},
        {"OutputCannotBeCreated", input, {"none/out.qd", "in.qd", "0", "1"}, 1, "",
         "\nCould not open output file none/out.qd\n.", {}, {"in.qd"}},
        {"CompressionThatCannotBeWritten", {{"0.qd", Build(flavor0)}}, {"out.qd", "0.qd", "0", "1"}, 1, "",
         "\nInvalid compression of the source file 0.qd.\n", {}, {"0.qd"}},
        {"NameShorterThanExtension", input, {"ab", "in.qd", "6", "+0.4"}, 0, Progress({60, 100}), kExtensionWarning,
         {{"ab", CutOf(6000, 6400)}}, {"ab", "in.qd"}},
        {"InterleavedInWholeBlocks", {{"s.qd", Build(speech)}}, {"out.qd", "s.qd", "2", "5"}, 0,
         Progress({2, 5, 8, 11, 13, 16, 19, 22, 25, 27, 30, 33, 36, 38, 41, 44, 47, 50, 52, 55, 58, 61, 63, 66, 69, 72,
                   75, 77, 80, 83, 86, 88, 91, 94, 97, 100}),
         "", {{"out.qd", Build(speechCut)}}, {"out.qd", "s.qd"}},
        {"InputShorterThanItsHeader", shortInput, {"out.qd", "short.qd", "0", "6"}, 1,
         Progress({4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 50}), shortErr, {}, {"short.qd"}},
        {"StartWhereTheShortInputHasNoData", shortInput, {"out.qd", "short.qd", "4", "5"}, 1, "", shortErr, {},
         {"short.qd"}},
        {"InputInAnOrderThatCannotBeUndone", {{"odd.qd", Build(unknownOrder)}}, {"out.qd", "odd.qd", "0", "1"}, 1,
         Progress({0}), "\nCould not read input file odd.qd.\n", {}, {"odd.qd"}},
    };
    // clang-format on
}

// One run of qdcut per case, each in a fresh directory.
class QdcutTable : public ::testing::TestWithParam<ToolCase> {};

TEST_P(QdcutTable, Runs) {
    TempDir dir;
    WriteFiles(dir, GetParam().before);
    // ExpectOutcome compares status, output, error, the checked files and the directory listing
    // against the case.
    ExpectOutcome(dir, GetParam(), RunQdcut(dir.Path(), GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Qdcut, QdcutTable, ::testing::ValuesIn(Cases()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// A full disk fails the cut: the output is as it was before, or there is none.
TEST(Qdcut, FullDiskLeavesPreviousOutput) {
    // Run once without and once with a previous output; a limit of 2000 bytes cannot hold the 6000
    // bytes from 0 to 6 s.
    for (const bool previous : {false, true}) {
        TempDir dir;
        dir.Write("in.qd", Build(Clip()));
        if (previous) dir.Write("out.qd", kOld);
        const ToolResult r = RunQdcut(dir.Path(), {"out.qd", "in.qd", "0", "6"}, 2000);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "\nAttempt writing to the file out.qd failed.\n");
        if (previous) {
            EXPECT_EQ(dir.Read("out.qd"), kOld);
        }
        const std::vector<std::string> names =
            previous ? std::vector<std::string>{"in.qd", "out.qd"} : std::vector<std::string>{"in.qd"};
        // No temporary file is left in either run.
        EXPECT_EQ(dir.List(), names);
    }
}

// A FIFO is no input: it is not opened, so the cut does not wait for a writer.
TEST(Qdcut, FifoInputIsRefused) {
    TempDir dir;
    // A FIFO with no writer: opening it for reading would wait, so the test only ends because
    // qdcut refuses it before opening.
    ASSERT_EQ(::mkfifo(dir.File("f.qd").c_str(), 0644), 0);
    const ToolResult r = RunQdcut(dir.Path(), {"out.qd", "f.qd", "0", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nCould not open input file f.qd.\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"f.qd"});
}

// Killed in the middle of a cut, qdcut leaves the previous output as it was and no
// temporary file.
TEST(Qdcut, KillLeavesPreviousOutput) {
    TempDir dir;
    // A clip of 400 MiB as a sparse file, long enough that the kill comes while data is still
    // being copied.
    WriteSparseClip(dir, "big.qd", Clip(), 400u << 20);
    dir.Write("out.qd", kOld);
    ASSERT_TRUE(KillMidCopy(QDCUT_PROGRAM, "qdcut", {"out.qd", "big.qd", "0", "+1000:00"}, dir.Path(), true));
    // The previous output is unchanged, so the cut had not replaced it before it was killed.
    EXPECT_EQ(dir.Read("out.qd"), kOld);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.qd", "out.qd"}));
}

} // namespace
