// qdpaste run as a program: the joined file, the progress line, the messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "ToolRun.h"

namespace {

const std::string kUsage = "QDPASTE   Quendel File Editing Utility (32-bit) Version 2.0  02-15-96\n"
                           "Copyright (C) 1996 The Quendel Team. All rights reserved.\n"
                           "\n"
                           "Usage:    qdpaste output.qd input1.qd [... inputn.qd ]\n";

const std::string kExtensionWarning =
    "Warning: output file must have a .qd extension\n         in order to be played by the Quendel Player.\n";

// Two units of data each: 4 tenths at 60000 bytes per minute.
V3Clip First() {
    V3Clip c;
    c.title = "One";
    c.author = "A";
    c.copyright = "C";
    c.streamTag = "tag";
    c.flags = 3;
    c.data = Pattern(480, 1);
    return c;
}

V3Clip Second() {
    V3Clip c;
    c.title = "Two";
    c.flags = 1;
    c.data = Pattern(480, 2);
    return c;
}

// The join of First and Second: First's texts, the flags both have, no stream tag.
Bytes Joined() {
    V3Clip c = First();
    c.streamTag.clear();
    c.flags = 1;
    c.data = Concat(First().data, Second().data);
    return Build(c);
}

const std::string kProgress = "\r 25 %\r 50 %\r 75 %\r 100 %\r 100 %";

std::vector<ToolCase> Cases() {
    const Files inputs = {{"1.qd", Build(First())}, {"2.qd", Build(Second())}};
    auto with = [&](Files extra) {
        Files all = inputs;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    V4Clip other;
    other.data = Interleave4(Pattern(kInt4Block, 3));
    V3Clip tiny = First();
    tiny.data = Pattern(40, 4); // less than a tenth: duration 0
    V3Clip tinyOut = tiny;
    tinyOut.streamTag.clear();
    tinyOut.data = Concat(tiny.data, tiny.data);
    V3Clip flavor0 = First();
    flavor0.flavor = 0;
    V4Clip speech;
    speech.data = Interleave4(Pattern(2 * kInt4Block, 5));
    V4Clip speechJoined = speech;
    speechJoined.data = Concat(speech.data, speech.data);

    // The cases keep their packed layout: a case reads as a few lines.
    // clang-format off
    return {
        {"UsageWithOneArgument", inputs, {"out.qd"}, 1, "", kUsage, {}, {"1.qd", "2.qd"}},
        {"JoinsTwoInputs", inputs, {"out.qd", "1.qd", "2.qd"}, 0, kProgress, "", {{"out.qd", Joined()}},
         {"1.qd", "2.qd", "out.qd"}},
        {"UpperCaseExtension", inputs, {"OUT.QD", "1.qd", "2.qd"}, 0, kProgress, "", {{"OUT.QD", Joined()}},
         {"1.qd", "2.qd", "OUT.QD"}},
        {"OtherExtensionWarns", inputs, {"out.qd4", "1.qd", "2.qd"}, 0, kProgress, kExtensionWarning,
         {{"out.qd4", Joined()}}, {"1.qd", "2.qd", "out.qd4"}},
        {"NameShorterThanExtension", inputs, {"qd", "1.qd", "2.qd"}, 0, kProgress, kExtensionWarning,
         {{"qd", Joined()}}, {"1.qd", "2.qd", "qd"}},
        {"AllDurationsZero", {{"t.qd", Build(tiny)}}, {"out.qd", "t.qd", "t.qd"}, 0, "\r 0 %\r 0 %\r 100 %", "",
         {{"out.qd", Build(tinyOut)}}, {"out.qd", "t.qd"}},
        {"Version4Inputs", {{"s.qd", Build(speech)}}, {"out.qd", "s.qd", "s.qd"}, 0,
         "\r 2 %\r 4 %\r 6 %\r 8 %\r 10 %\r 12 %\r 14 %\r 16 %\r 18 %\r 20 %\r 22 %\r 25 %\r 27 %\r 29 %\r 31 %"
         "\r 33 %\r 35 %\r 37 %\r 39 %\r 41 %\r 43 %\r 45 %\r 47 %\r 50 %"
         "\r 52 %\r 54 %\r 56 %\r 58 %\r 60 %\r 62 %\r 64 %\r 66 %\r 68 %\r 70 %\r 72 %\r 75 %\r 77 %\r 79 %"
         "\r 81 %\r 83 %\r 85 %\r 87 %\r 89 %\r 91 %\r 93 %\r 95 %\r 97 %\r 100 %\r 100 %",
         "", {{"out.qd", Build(speechJoined)}}, {"out.qd", "s.qd"}},
        {"OtherCompressionBeforeAnyOutput", with({{"4.qd", Build(other)}}), {"out.qd", "1.qd", "4.qd"}, 1, "",
         "Error: All input files must be of the same compression type.\n", {}, {"1.qd", "2.qd", "4.qd"}},
        {"InputNotAClip", with({{"bad.qd", {'n', 'o', 'p', 'e', '!', '!'}}}), {"out.qd", "1.qd", "bad.qd"}, 1, "",
         "Input file bad.qd is not a Quendel file.\n", {}, {"1.qd", "2.qd", "bad.qd"}},
        {"InputMissing", inputs, {"out.qd", "1.qd", "none.qd"}, 1, "", "Could not open input file none.qd.\n", {},
         {"1.qd", "2.qd"}},
        {"OutputIsAnInput", inputs, {"2.qd", "1.qd", "2.qd"}, 1, "", "Could not open output file 2.qd\n.", inputs,
         {"1.qd", "2.qd"}},
        {"OutputCannotBeCreated", inputs, {"none/out.qd", "1.qd", "2.qd"}, 1, "",
         "Could not open output file none/out.qd\n.", {}, {"1.qd", "2.qd"}},
        {"CompressionThatCannotBeWritten", {{"0.qd", Build(flavor0)}}, {"out.qd", "0.qd"}, 1, "",
         "Invalid compression of the source file 0.qd.\n", {}, {"0.qd"}},
    };
    // clang-format on
}

class QdpasteTable : public ::testing::TestWithParam<ToolCase> {};

TEST_P(QdpasteTable, Runs) {
    TempDir dir;
    WriteFiles(dir, GetParam().before);
    ExpectOutcome(dir, GetParam(), RunQdpaste(dir.Path(), GetParam().args));
}

INSTANTIATE_TEST_SUITE_P(Qdpaste, QdpasteTable, ::testing::ValuesIn(Cases()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

const Bytes kOld = {'o', 'l', 'd'};

// An input shorter than its header says fails the join, in the first copy or in an append, by
// its name: the output is as it was before.
TEST(Qdpaste, ShortInputLeavesPreviousOutput) {
    for (const bool firstShort : {true, false}) {
        TempDir dir;
        V3Clip first = First(), second = Second();
        (firstShort ? first : second).dataLength = 960;
        dir.Write("1.qd", Build(first));
        dir.Write("2.qd", Build(second));
        dir.Write("out.qd", kOld);
        const ToolResult r = RunQdpaste(dir.Path(), {"out.qd", "1.qd", "2.qd"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  std::string("Input file ") + (firstShort ? "1.qd" : "2.qd") + " is shorter than its header says.\n");
        EXPECT_EQ(dir.Read("out.qd"), kOld) << firstShort;
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"1.qd", "2.qd", "out.qd"}));
    }
}

// Killed in the middle of a join, qdpaste leaves the previous output as it was and no
// temporary file.
TEST(Qdpaste, KillLeavesPreviousOutput) {
    TempDir dir;
    WriteSparseClip(dir, "big.qd", First(), 400u << 20);
    dir.Write("out.qd", kOld);
    ASSERT_TRUE(KillMidCopy(QDPASTE_PROGRAM, "qdpaste", {"out.qd", "big.qd"}, dir.Path(), true));
    EXPECT_EQ(dir.Read("out.qd"), kOld);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.qd", "out.qd"}));
}

// A full disk during an append: the output is as it was before.
TEST(Qdpaste, FullDiskLeavesPreviousOutput) {
    TempDir dir;
    V4Clip speech;
    speech.data = Interleave4(Pattern(2 * kInt4Block, 5));
    dir.Write("s.qd", Build(speech));
    dir.Write("out.qd", kOld);
    const ToolResult r = RunQdpaste(dir.Path(), {"out.qd", "s.qd", "s.qd"}, 8000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Attempt writing to the file out.qd failed.\n");
    EXPECT_EQ(dir.Read("out.qd"), kOld);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.qd", "s.qd"}));
}

// A write cut short leaves bytes no header counts, so a version-3 output is removed too,
// wherever the disk fills: in the first copy, in the append, at its very end.
TEST(Qdpaste, FullDiskInAVersion3JoinLeavesNoOutput) {
    for (const long limit : {4000L, 7000L, 5793L}) {
        TempDir dir;
        V3Clip first = First(), second = Second();
        first.data = Pattern(5760, 1);
        second.data = Pattern(2880, 2);
        dir.Write("1.qd", Build(first));
        dir.Write("2.qd", Build(second));
        const ToolResult r = RunQdpaste(dir.Path(), {"out.qd", "1.qd", "2.qd"}, limit);
        EXPECT_EQ(r.status, 1) << limit;
        EXPECT_EQ(r.err, "Attempt writing to the file out.qd failed.\n") << limit;
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"1.qd", "2.qd"})) << limit;
    }
}

} // namespace
