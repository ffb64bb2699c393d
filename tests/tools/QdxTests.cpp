// qdx run as a program on files made byte by byte: stdout, stderr and the files afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include "ToolRun.h"

namespace {

// The words qdx takes as options, as its usage must name them.
const std::vector<std::string> kOptions = {"-o", "-t", "-a", "-c", "-w", "-p", "-f", "-i", "-help", "-v"};

// The usage: the synopsis first, then lines that each name one of kOptions, and all of them named.
void ExpectUsage(const std::string& err) {
    // rfind with position 0 only matches at the very start, so stderr must open with the synopsis;
    // the whole text is streamed on failure so a bad usage can be read in the test log.
    EXPECT_EQ(err.rfind("Usage: qdx ", 0), 0u) << err;
    // Options are gathered in a set and compared with all of kOptions at the end, so an option
    // named twice counts once and one never named fails.
    std::set<std::string> named;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // Indented option lines count too; blank lines and lines whose first non-space character
        // is not a dash, such as the synopsis or wrapped descriptions, are skipped.
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '-') continue;
        // The first entry of kOptions that is a prefix of the line from its dash is taken, so a
        // line "-i  info" and a line "-ifoo" both count as "-i".
        const auto option = std::find_if(kOptions.begin(), kOptions.end(),
                                         [&](const std::string& o) { return line.compare(start, o.size(), o) == 0; });
        // Every dash line must begin with an option qdx takes, so the usage cannot list a word it
        // does not accept.
        EXPECT_NE(option, kOptions.end()) << "names no option qdx takes: " << line;
        if (option != kOptions.end()) named.insert(*option);
    }
    EXPECT_EQ(named, std::set<std::string>(kOptions.begin(), kOptions.end()));
}

// The expected output shows one separator for each argument, even one that failed: an empty
// directory or a pattern matching nothing yields a bare separator.
const std::string kSeparator = "----------\n";

// Builds the expected -i block with the label text taken as it stands; total and length are passed
// as text so each case fixes the exact formatting. Flags bit 2 shows as Velluto and bit 1 as
// Selective Record: flags 3 enables both, flags 2 enables only Velluto.
std::string Info(const std::string& file, const std::string& title, const std::string& author,
                 const std::string& copyright, std::uint8_t flags, const std::string& codec, const std::string& total,
                 const std::string& length) {
    return "            File: " + file + "\n           Title: " + title + "\n          Author: " + author +
           "\n       Copyright: " + copyright + "\n     Velluto: " + ((flags & 2) ? "Enabled" : "Disabled") +
           "\nSelective Record: " + ((flags & 1) ? "Enabled" : "Disabled") + "\n      Codec Type: " + codec +
           "\n      Total Data: " + total + " (bytes)\n          Length: " + length + "\n" + kSeparator;
}

// 600 bytes at 60000 bytes per minute: 6 tenths.
V3Clip Song(std::uint8_t flags = 0) {
    // 600 bytes is 600 / 60000 = 0.01 minute, that is 0.6 seconds, which kSongInfo prints as "0
    // minutes, 0.6 seconds".
    V3Clip c;
    c.title = "Song";
    c.author = "Me";
    c.copyright = "(c) Us";
    // Song(3) sets both flag bits; the selective-record cases clear bit 1 of it and expect
    // Song(2).
    c.flags = flags;
    c.data = Pattern(600, 1);
    return c;
}

// What qdx makes of Song: codec id "14_4", the stream tag dropped.
V3Clip Rewritten(V3Clip c, const std::string& title) {
    // Taken by value, so the caller's clip stays as it was; title "" models a bare -t, which sets
    // an empty title.
    c.title = title;
    c.codecId = "14_4";
    c.streamTag.clear();
    return c;
}

// Four-space stream tag, Velluto flag only, and two whole "Int4" blocks stored interleaved: the
// version-4 source used across the fix and full-disk cases.
V4Clip Speech() {
    V4Clip c;
    c.title = "Talk";
    c.streamTag = "    ";
    c.flags = 2;
    c.data = Interleave4(Pattern(2 * kInt4Block, 2));
    return c;
}

// What qdx writes for natural-order data: version 4, interleaved "Int4", titled "New".
V4Clip Interleaved4(const Bytes& natural, std::uint32_t granularity = 38, std::uint32_t bytesPerMinute = 114000) {
    V4Clip c;
    c.title = "New";
    c.granularity = granularity;
    c.bytesPerMinute = bytesPerMinute;
    // Data is interleaved only when it fills whole blocks: 2 * kInt4Block bytes are interleaved, 2
    // * kInt4Block + 100 bytes stay in natural order.
    c.data = natural.size() % kInt4Block == 0 ? Interleave4(natural) : natural;
    return c;
}

// A version-3 file of flavor 2 holding whole "Int4" blocks of natural-order data.
V3Clip Plain3(std::size_t blocks) {
    // Plain3(2) holds the same bytes as natural below (same length and seed 6), which
    // Version3OfFlavor2IsInterleaved relies on when it expects Interleaved4(natural, 20, 60000).
    V3Clip c;
    c.flavor = 2;
    c.codecId = "28_8";
    c.data = Pattern(blocks * kInt4Block, 6);
    return c;
}

// The -i block for Song after qdx has read it from a.qd: codec 14_4, 600 bytes, 0.6 seconds.
const std::string kSongInfo = Info("a.qd", "Song", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds");

// Repeats text n times; n of zero or less gives the empty string.
std::string Lines(int n, const std::string& text) {
    std::string s;
    for (int i = 0; i < n; ++i) s += text;
    return s;
}

std::vector<ToolCase> Cases() {
    const Bytes song = Build(Song());
    // Both flags set: -w0, a bare -w and -w7 each clear bit 1 and leave 2, so the expected file is
    // Rewritten(Song(2)).
    V3Clip selective = Song(3);
    V3Clip flavor2 = Song();
    flavor2.flavor = 2;
    flavor2.streamTag = "tag";
    // The expected version-4 form of flavor2: texts and stream tag kept, granularity 20 and 60000
    // bytes per minute, and the data byte for byte.
    V4Clip fromFlavor2;
    fromFlavor2.flavor = 2;
    fromFlavor2.title = "Song";
    fromFlavor2.author = "Me";
    fromFlavor2.copyright = "(c) Us";
    fromFlavor2.streamTag = "tag";
    fromFlavor2.granularity = 20;
    fromFlavor2.bytesPerMinute = 60000;
    fromFlavor2.data = flavor2.data;
    fromFlavor2.interleaved = 0; // 600 bytes fill no "Int4" block
    // Version 4 keeps its stream tag: only the title differs from the source.
    V4Clip speechOut = Speech();
    speechOut.title = "New";
    // A length of 0 in the header: -f restores 600 from the file's end and -i then prints the same
    // block as for an intact Song.
    V3Clip noLength = Song();
    noLength.dataLength = 0;
    // Unfinished chunk with length 0: -f takes every byte to the file's end as data and yields the
    // finished Speech.
    V4Clip openChunk = Speech();
    openChunk.dataLength = 0;
    openChunk.finished = false;
    V4Clip closedEmpty = Speech();
    closedEmpty.title = "Tal"; // header and data end on a multiple of 4: no padding
    // Finished with length 0: -f must take the data only up to the chunk table that follows it,
    // not to the file's end.
    closedEmpty.dataLength = 0;
    V4Clip huge;
    // 0x80000000 is 2147483648 bytes; at 60000 per minute that is 35791 minutes and 23648 bytes
    // left, 23648 / 60000 * 60 = 23.6 seconds. Times 600 tenths the byte count is about 1.29e12,
    // far past 32 bits.
    huge.dataLength = 0x80000000u;
    huge.bytesPerMinute = 60000;
    V3Clip minuteAndAQuarter;
    // 60000 bytes at 48000 per minute is 1.25 minutes: "1 minutes, 15.0 seconds".
    minuteAndAQuarter.dataLength = 60000;
    minuteAndAQuarter.bytesPerMinute = 48000;
    // A preamble of version 5 only; ErrorTexts expects "Error encountered:" followed by an empty
    // message and the file name, hence the two spaces.
    const Bytes v5 = Preamble(5);
    // Storage: each source in its own, the rewritten file as version 4 "Int4" or version 3.
    const Bytes natural = Pattern(2 * kInt4Block, 6);
    // Version 4 in natural order under interleaver "Int0", with the defaults of Interleaved4
    // (granularity 38, 114000 bytes per minute); the rewrite expects it interleaved and titled
    // "New".
    V4Clip plain4 = Interleaved4(natural);
    plain4.title = "Talk";
    plain4.interleaverId = "Int0";
    plain4.interleaved = 0;
    plain4.data = natural;
    V4Clip plain4Tail = plain4;
    // 100 extra bytes break the multiple of kInt4Block, so the rewrite leaves the data in natural
    // order with interleaved 0.
    plain4Tail.data = Concat(natural, Pattern(100, 7));
    V4Clip plain4TailOut = Interleaved4(plain4Tail.data);
    plain4TailOut.interleaved = 0;
    // Interleaved flavor 1 with codec "lpcJ": the expected output flavor1Plain is version 3, codec
    // "14_4", with the data back in natural order.
    V4Clip flavor1Interleaved = Interleaved4(natural, 20, 60000);
    flavor1Interleaved.flavor = 1;
    flavor1Interleaved.codecId = "lpcJ";
    flavor1Interleaved.title = "Talk";
    V3Clip flavor1Plain;
    flavor1Plain.title = "New";
    flavor1Plain.codecId = "14_4";
    flavor1Plain.data = natural;
    // Data length 0 in a finished file: the data ends before the chunk's padding.
    V4Clip paddedEmpty = Speech();
    // Length 0 with padding after the data: -f must stop before the padding, giving Speech()
    // again.
    paddedEmpty.dataLength = 0;
    V4Clip plainPaddedEmpty = plain4;
    plainPaddedEmpty.streamTag = "    "; // 3 bytes of padding after the data
    plainPaddedEmpty.dataLength = 0;
    // The fix of plain data also interleaves it, keeps the four-space tag and the title "Talk".
    V4Clip plainPaddedOut = Interleaved4(natural);
    plainPaddedOut.title = "Talk";
    plainPaddedOut.streamTag = "    ";
    // Texts carrying control bytes: the expected -i output shows them as backslash-x escapes, so
    // the CR and LF keep the author on one line, while the file itself is left unchanged.
    V3Clip controls = Song();
    controls.title = "\x1b]0;owned\x07 caf\xc3\xa9";
    controls.author = "a\r\nFile: forged";
    controls.copyright = "\xc2\x9b"
                         "2J\x7f";

    // The cases keep their packed layout: a case reads as a few lines.
    // clang-format off
    return {
        {"VersionPrintsBanner", {}, {"-i", "-v", "a.qd"}, 1, "",
         "Quendel Exchange, Version 2.1b1 Beta\nCopyright (C) 1996 The Quendel Team. All rights reserved.\n", {}, {}},
        {"InfoBlock", {{"a.qd", song}}, {"-i", "a.qd"}, 1, kSongInfo, "", {{"a.qd", song}}, {"a.qd"}},
        {"LengthInMinutesAndSeconds", {{"s.qd", Build(minuteAndAQuarter)}}, {"-i", "s.qd"}, 1,
         Info("s.qd", "", "", "", 0, "14_4", "60000", "1 minutes, 15.0 seconds"), "", {}, {"s.qd"}},
        {"LengthBeyond32BitProducts", {{"h.qd", Build(huge)}}, {"-i", "h.qd"}, 1,
         Info("h.qd", "", "", "", 0, "28_8", "2147483648", "35791 minutes, 23.6 seconds"), "", {}, {"h.qd"}},
        {"TitleOptionAloneTakesNoNextWord", {{"a.qd", song}}, {"-t", "New", "a.qd"}, 1, kSeparator,
         "qdx: No input files found: New.\n", {{"a.qd", Build(Rewritten(Song(), ""))}}, {"a.qd"}},
        {"UnknownLetterEndsOptions", {{"a.qd", song}}, {"-x", "-i", "a.qd"}, 1, kSeparator,
         "qdx: No input files found: -i.\n", {{"a.qd", song}}, {"a.qd"}},
        {"GroupedFlagsThenValue", {{"a.qd", song}}, {"-fitNew", "a.qd"}, 1,
         Info("a.qd", "New", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds"), "",
         {{"a.qd", Build(Rewritten(Song(), "New"))}}, {"a.qd"}},
        {"SelectiveRecordOn", {{"a.qd", song}}, {"-w1", "a.qd"}, 1, "", "", {{"a.qd", Build(Rewritten(Song(1), "Song"))}},
         {"a.qd"}},
        {"SelectiveRecordMinusOneIsNoRequest", {{"a.qd", song}}, {"-w-1", "a.qd"}, 1, "", "", {{"a.qd", song}}, {"a.qd"}},
        {"SelectiveRecordZeroClears", {{"a.qd", Build(selective)}}, {"-w0", "a.qd"}, 1, "", "",
         {{"a.qd", Build(Rewritten(Song(2), "Song"))}}, {"a.qd"}},
        {"SelectiveRecordEmptyClears", {{"a.qd", Build(selective)}}, {"-w", "a.qd"}, 1, "", "",
         {{"a.qd", Build(Rewritten(Song(2), "Song"))}}, {"a.qd"}},
        {"SelectiveRecordOtherValueClears", {{"a.qd", Build(selective)}}, {"-w7", "a.qd"}, 1, "", "",
         {{"a.qd", Build(Rewritten(Song(2), "Song"))}}, {"a.qd"}},
        {"LaterVellutoRequestWins", {{"a.qd", song}}, {"-p0", "-p1", "-i", "a.qd"}, 1,
         Info("a.qd", "Song", "Me", "(c) Us", 2, "14_4", "600", "0 minutes, 0.6 seconds"), "",
         {{"a.qd", Build(Rewritten(Song(2), "Song"))}}, {"a.qd"}},
        {"LongTitleIgnoredButRewrites", {{"a.qd", song}}, {"-t" + std::string(256, 'x'), "a.qd"}, 1, "", "",
         {{"a.qd", Build(Rewritten(Song(), "Song"))}}, {"a.qd"}},
        {"OutputServesFirstFileOnly", {{"a.qd", song}, {"b.qd", song}}, {"-oout.qd", "-tX", "a.qd", "b.qd"}, 1, "", "",
         {{"a.qd", song}, {"out.qd", Build(Rewritten(Song(), "X"))}, {"b.qd", Build(Rewritten(Song(), "X"))}},
         {"a.qd", "b.qd", "out.qd"}},
        {"OutputNameDifferingInCaseIsAnotherFile", {{"a.qd", song}}, {"-oA.QD", "-tX", "a.qd"}, 1, "", "",
         {{"a.qd", song}, {"A.QD", Build(Rewritten(Song(), "X"))}}, {"A.QD", "a.qd"}},
        {"OutputNamingTheSourceRewritesInPlace", {{"a.qd", song}}, {"-o./a.qd", "-tX", "-i", "a.qd"}, 1,
         Info("./a.qd", "X", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds"), "",
         {{"a.qd", Build(Rewritten(Song(), "X"))}}, {"a.qd"}},
        {"OutputThatCannotBeCreated", {{"a.qd", song}}, {"-onone/out.qd", "-tX", "a.qd"}, 1, "",
         "qdx: Error encountered: Could not create output file none/out.qd\n", {{"a.qd", song}}, {"a.qd"}},
        {"SourceNamedLikeItsTemporary", {{"a.tmp", song}}, {"-tX", "a.tmp"}, 1, "", "",
         {{"a.tmp", Build(Rewritten(Song(), "X"))}}, {"a.tmp"}},
        {"TemporaryNeverReplacesAnotherFile", {{"a.qd", song}, {"a.tmp", {1, 2, 3}}}, {"-tX", "a.qd"}, 1, "", "",
         {{"a.qd", Build(Rewritten(Song(), "X"))}, {"a.tmp", {1, 2, 3}}}, {"a.qd", "a.tmp"}},
        {"DotOnlyInDirectoryName", {{"d.x/clip", song}}, {"-tX", "d.x/clip"}, 1, "", "",
         {{"d.x/clip", Build(Rewritten(Song(), "X"))}}, {"d.x", "d.x/clip"}},
        {"Version3OfFlavor2BecomesVersion4", {{"a.qd", Build(flavor2)}}, {"-tSong", "a.qd"}, 1, "", "",
         {{"a.qd", Build(fromFlavor2)}}, {"a.qd"}},
        {"Version3OfFlavor2IsInterleaved", {{"a.qd", Build(Plain3(2))}}, {"-tNew", "a.qd"}, 1, "", "",
         {{"a.qd", Build(Interleaved4(natural, 20, 60000))}}, {"a.qd"}},
        {"PlainVersion4IsInterleaved", {{"p.qd", Build(plain4)}}, {"-tNew", "p.qd"}, 1, "", "",
         {{"p.qd", Build(Interleaved4(natural))}}, {"p.qd"}},
        {"PlainVersion4BeyondWholeBlocksStaysPlain", {{"p.qd", Build(plain4Tail)}}, {"-tNew", "p.qd"}, 1, "", "",
         {{"p.qd", Build(plain4TailOut)}}, {"p.qd"}},
        {"InterleavedFlavor1BecomesPlainVersion3", {{"i.qd", Build(flavor1Interleaved)}}, {"-tNew", "i.qd"}, 1, "", "",
         {{"i.qd", Build(flavor1Plain)}}, {"i.qd"}},
        {"FixCountsNoPadding", {{"v.qd", Build(paddedEmpty)}}, {"-f", "v.qd"}, 1, "", "", {{"v.qd", Build(Speech())}},
         {"v.qd"}},
        {"FixOfPlainDataCountsNoPadding", {{"p.qd", Build(plainPaddedEmpty)}}, {"-f", "p.qd"}, 1, "", "",
         {{"p.qd", Build(plainPaddedOut)}}, {"p.qd"}},
        {"InfoEscapesControlBytes", {{"e.qd", Build(controls)}}, {"-i", "e.qd"}, 1,
         Info("e.qd", "\\x1b]0;owned\\x07 caf\xc3\xa9", "a\\x0d\\x0aFile: forged", "\\xc2\\x9b2J\\x7f", 0,
              "14_4", "600", "0 minutes, 0.6 seconds"),
         "", {{"e.qd", Build(controls)}}, {"e.qd"}},
        {"Version4KeepsStreamTag", {{"v.qd", Build(Speech())}}, {"-tNew", "v.qd"}, 1, "", "", {{"v.qd", Build(speechOut)}},
         {"v.qd"}},
        {"FixTakesLengthFromFileEnd", {{"a.qd", Build(noLength)}}, {"-f", "-i", "a.qd"}, 1, kSongInfo, "",
         {{"a.qd", Build(Rewritten(Song(), "Song"))}}, {"a.qd"}},
        {"FixOfOpenChunkCopiesToFileEnd", {{"v.qd", Build(openChunk)}}, {"-f", "v.qd"}, 1, "", "",
         {{"v.qd", Build(Speech())}}, {"v.qd"}},
        {"FixStopsAtChunkTable", {{"v.qd", Build(closedEmpty)}}, {"-f", "v.qd"}, 1, "", "",
         {{"v.qd", [] {
               // The expected fix: the full Speech data found before the chunk table, the length
               // rewritten, the title "Tal" kept.
               V4Clip c = Speech();
               c.title = "Tal";
               return Build(c);
           }()}},
         {"v.qd"}},
        {"FixLeavesFileWithLength", {{"a.qd", song}}, {"-f", "a.qd"}, 1, "", "", {{"a.qd", song}}, {"a.qd"}},
        {"DirectoryListsEveryFile", {{"c/a.qd", song}, {"c/b", {1}}}, {"-i", "c/"}, 1,
         Info("c/a.qd", "Song", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds") + kSeparator,
         "qdx: Error encountered: Unknown file format c/b\n", {}, {"c", "c/a.qd", "c/b"}},
        {"WildcardIgnoresCase", {{"a.qd", song}, {"b.txt", {1}}}, {"-i", "*.QD"}, 1, kSongInfo, "", {}, {"a.qd", "b.txt"}},
        {"NothingMatches", {{"a.qd", song}}, {"-i", "*.wav", "a.qd"}, 1, kSeparator + kSongInfo,
         "qdx: No input files found: *.wav.\n", {}, {"a.qd"}},
        {"ErrorTexts", {{"bad.qd", {'h', 'e', 'l', 'l', 'o'}}, {"v5.qd", v5}}, {"-i", "bad.qd", "v5.qd"}, 1,
         Lines(2, kSeparator),
         "qdx: Error encountered: Unknown file format bad.qd\nqdx: Error encountered:  v5.qd\n", {}, {"bad.qd", "v5.qd"}},
    };
    // clang-format on
}

// No fixture state: each case carries its files, arguments and expectations.
class QdxTable : public ::testing::TestWithParam<ToolCase> {};

// qdx always ends with status 1.
TEST_P(QdxTable, Runs) {
    // A fresh directory per case, so no case sees files another left behind.
    TempDir dir;
    WriteFiles(dir, GetParam().before);
    ExpectOutcome(dir, GetParam(), RunQdx(dir.Path(), GetParam().args));
}

// The generator names each test by its case name, which gtest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Qdx, QdxTable, ::testing::ValuesIn(Cases()),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

// Runs that show the usage instead of touching a file; stderr is held to ExpectUsage.
TEST(Qdx, UsageNamesEveryOption) {
    // Each case expects empty stderr because the usage is checked by ExpectUsage and then cleared
    // before ExpectOutcome compares the rest.
    const Bytes song = Build(Song());
    const ToolCase cases[] = {
        {"SingleFileWithoutOptions", {{"a.qd", song}}, {"a.qd"}, 1, "", "", {{"a.qd", song}}, {"a.qd"}},
        {"NoFile", {}, {"-i"}, 1, "", "", {}, {}},
        {"DashAsFirstFile", {{"a.qd", song}}, {"-i", "-", "a.qd"}, 1, "", "", {}, {"a.qd"}},
        {"Help", {}, {"-help", "a.qd"}, 1, "", "", {}, {}},
    };
    for (const ToolCase& c : cases) {
        // Labels any failure inside the loop with the case name, since all four share one test.
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFiles(dir, c.before);
        ToolResult r = RunQdx(dir.Path(), c.args);
        ExpectUsage(r.err);
        // Without clearing, ExpectOutcome would compare the usage text with the empty expectation
        // and fail.
        r.err.clear();
        ExpectOutcome(dir, c, r);
    }
}

TEST(Qdx, EmptyDirectoryHasNoInputFiles) {
    TempDir dir;
    // The directory exists but holds nothing: a separator is still printed, and the message names
    // the directory.
    std::filesystem::create_directories(dir.File("empty"));
    const ToolResult r = RunQdx(dir.Path(), {"-i", "empty"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSeparator);
    EXPECT_EQ(r.err, "qdx: No input files found: empty.\n");
}

// Paths and patterns of any length.
TEST(Qdx, LongPaths) {
    TempDir dir;
    std::string deep;
    // Eight levels of 50 letters and a slash: 408 characters before the file name.
    for (int i = 0; i < 8; ++i) deep += std::string(50, static_cast<char>('a' + i)) + "/";
    WriteFiles(dir, {{deep + "song.qd", Build(Song())}});
    // The first run rewrites the title to "Long", so the later pattern run, which sets no title,
    // must show "Long" too: the order of the two runs matters.
    const ToolResult literal = RunQdx(dir.Path(), {"-tLong", "-i", deep + "song.qd"});
    EXPECT_EQ(literal.err, "");
    EXPECT_EQ(literal.out, Info(deep + "song.qd", "Long", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds"));
    // A pattern with an upper-case extension at the end of the deep path matches song.qd.
    const ToolResult pattern = RunQdx(dir.Path(), {"-i", deep + "*.QD"});
    EXPECT_EQ(pattern.out, Info(deep + "song.qd", "Long", "Me", "(c) Us", 0, "14_4", "600", "0 minutes, 0.6 seconds"));
    EXPECT_EQ(dir.Read(deep + "song.qd"), Build(Rewritten(Song(), "Long")));
}

// A full disk fails the rewrite: the source stays as it was and nothing else is left.
TEST(Qdx, FullDiskLeavesSourceUnchanged) {
    V3Clip longSong = Song();
    longSong.data = Pattern(6000, 3);
    // One version-3 source of 6000 bytes and one version-4 source, each in its own directory, must
    // both survive the failed write.
    for (const Bytes& source : {Build(longSong), Build(Speech())}) {
        TempDir dir;
        dir.Write("a.qd", source);
        const ToolResult r = RunQdx(dir.Path(), {"-tNew title", "a.qd"}, 1000);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qdx: Error encountered: Could not write file a.qd\n");
        EXPECT_EQ(dir.Read("a.qd"), source);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"a.qd"});
    }
}

TEST(Qdx, FullDiskRemovesFailedOutput) {
    TempDir dir;
    dir.Write("a.qd", Build(Speech()));
    // The source is left and the partial out.qd is gone.
    const ToolResult r = RunQdx(dir.Path(), {"-oout.qd", "a.qd"}, 4000);
    EXPECT_EQ(r.err, "qdx: Error encountered: Could not write file out.qd\n");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.qd"});
}

// A FIFO among the clips is no clip: it is reported as not found and the run goes on,
// where opening it would wait for a writer for ever.
TEST(Qdx, FifoIsSkipped) {
    TempDir dir;
    dir.Write("a.qd", Build(Song()));
    // The pattern *.qd matches both a.qd and the FIFO: a.qd's block comes first, then a bare
    // separator for f.qd with its error on stderr.
    ASSERT_EQ(::mkfifo(dir.File("f.qd").c_str(), 0644), 0);
    const ToolResult r = RunQdx(dir.Path(), {"-i", "*.qd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kSongInfo + kSeparator);
    EXPECT_EQ(r.err, "qdx: Error encountered: Could not find file f.qd\n");
}

// A link is followed: the file it names is rewritten, beside itself, and the link stays.
TEST(Qdx, LinkedFileIsRewrittenWhereItLies) {
    TempDir dir;
    WriteFiles(dir, {{"real/a.qd", Build(Song())}});
    // The link target is relative, resolved from the link's own directory.
    std::filesystem::create_symlink("real/a.qd", dir.File("link.qd"));
    const ToolResult r = RunQdx(dir.Path(), {"-tNew", "link.qd"});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::filesystem::read_symlink(dir.File("link.qd")), "real/a.qd");
    EXPECT_EQ(dir.Read("real/a.qd"), Build(Rewritten(Song(), "New")));
    // Nothing else beside the link or the file (List would see the link as the file).
    const auto count = [](const std::string& d) {
        return std::distance(std::filesystem::directory_iterator(d), std::filesystem::directory_iterator());
    };
    // The top holds only link.qd and real, and real only a.qd: no temporary was left in either
    // directory.
    EXPECT_EQ(count(dir.Path()), 2);
    EXPECT_EQ(count(dir.File("real")), 1);
}

// The rewritten file keeps the mode, and (where the user may give it) the owner and group.
TEST(Qdx, RewriteKeepsModeAndOwner) {
    TempDir dir;
    dir.Write("a.qd", Build(Song()));
    // 0604 lets the final check tell the kept mode from one a freshly created file would get.
    ASSERT_EQ(::chmod(dir.File("a.qd").c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Changing the owner needs root; otherwise only the mode is checked.
        ASSERT_EQ(::chown(dir.File("a.qd").c_str(), 65534, 65534), 0);
    }
    RunQdx(dir.Path(), {"-tNew", "a.qd"});
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("a.qd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(dir.Read("a.qd"), Build(Rewritten(Song(), "New")));
}

// A file the user may not write is refused, even in a directory where it could be replaced.
TEST(Qdx, ReadOnlyFileIsRefused) {
    TempDir dir;
    dir.Write("a.qd", Build(Song()));
    ASSERT_EQ(::chmod(dir.File("a.qd").c_str(), 0444), 0);
    // The directory is writable by all, so a rename could replace the file; the refusal must come
    // from the file's own mode.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    // Root may write anything: the tool runs as another user then.
    const long user = ::geteuid() == 0 ? 65534 : -1;
    const ToolResult r = RunQdx(dir.Path(), {"-tNew", "a.qd"}, -1, user);
    EXPECT_EQ(r.err, "qdx: Error encountered: Could not create output file a.qd\n");
    EXPECT_EQ(dir.Read("a.qd"), Build(Song()));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"a.qd"});
}

// A name as long as a name may be is rewritten too.
TEST(Qdx, LongestFileNameIsRewritten) {
    TempDir dir;
    // 247 letters plus ".qd" make a 250-byte name, rewritten under its own name with nothing left
    // beside it.
    const std::string name = std::string(247, 'n') + ".qd";
    dir.Write(name, Build(Song()));
    const ToolResult r = RunQdx(dir.Path(), {"-tNew", name});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.Read(name), Build(Rewritten(Song(), "New")));
    EXPECT_EQ(dir.List(), std::vector<std::string>{name});
}

// Killed in the middle of a rewrite, qdx leaves the previous output as it was and no
// temporary file.
TEST(Qdx, KillLeavesPreviousOutput) {
    TempDir dir;
    // A sparse clip of 400 MiB (419430400 bytes) keeps the copy running long enough to be killed
    // mid-way without filling the disk.
    WriteSparseClip(dir, "big.qd", Song(), 400u << 20);
    const Bytes old = {'o', 'l', 'd'};
    dir.Write("out.qd", old);
    ASSERT_TRUE(KillMidCopy(QDX_PROGRAM, "qdx", {"-oout.qd", "-tNew", "big.qd"}, dir.Path(), false));
    EXPECT_EQ(dir.Read("out.qd"), old);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.qd", "out.qd"}));
}

// Another program puts a file under the name while qdx rewrites it in place (a join into it, a person's mv):
// that file stays, and the rewrite is kept beside it, named in the message.
TEST(Qdx, ARewriteInPlaceLeavesAFileAnotherProgramPutThere) {
    TempDir dir;
    // A sparse 40 MiB clip (41943040 bytes) leaves time to act while qdx is still copying.
    WriteSparseClip(dir, "big.qd", Song(), 40u << 20);
    const Bytes newer = Build(Song());
    bool stopped = false;
    // The action writes a file under another name and renames it over big.qd in one step; stopped
    // reports whether qdx was still running when it acted.
    const ToolResult r = ActMidCopy(
        QDX_PROGRAM, "qdx", {"-tNew", "big.qd"}, dir.Path(),
        [&] {
            dir.Write("newer.qd", newer);
            std::filesystem::rename(dir.File("newer.qd"), dir.File("big.qd"));
        },
        stopped);
    ASSERT_TRUE(stopped) << "qdx ended before it was stopped";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qdx: Another program changed a file while big.qd was written: it stays as it is now, and the "
                     "new file is in " +
                         dir.File("big.part.qd") + ".\n");
    EXPECT_EQ(dir.Read("big.qd"), newer);
    // The kept rewrite holds all of the data, so it is larger than the 40 MiB source data alone.
    EXPECT_GT(std::filesystem::file_size(dir.File("big.part.qd")), 40u << 20);
    // Only the replaced file and the kept rewrite remain: no temporary is left.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"big.part.qd", "big.qd"}));
}

} // namespace
