// The edit layer through its handle interface, on files made byte by byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "FileSizeLimit.h"
#include "ToolRun.h"
#include "edit/EditLayer.h"
#include "edit/Editor.h"

namespace {

// 64 tenths at 100 bytes per tenth.
V3Clip Source3() {
    // Title "T" and 6400 pattern bytes; compression-1 copies keep these bytes as they are, so a
    // time t maps to byte 100 × (t in tenths), e.g. "1.2" s = 12 tenths = byte 1200.
    V3Clip c;
    c.title = "T";
    c.data = Pattern(6400, 7);
    return c;
}

// What a created compression-1 file holds after the copy of data.
Bytes Output3(const Bytes& data, std::uint8_t flags = 0) {
    // The title stays at V3Clip's default, so a copy from Source3 is expected without Source3's
    // title "T": copying data does not carry the source's texts over.
    V3Clip c;
    c.flags = flags;
    c.data = data;
    return Build(c);
}

// Expected version-4 output: interleaved is the header's mark, which follows the order of the data
// the destination was given, as DestinationIsMarkedByWhatItHolds shows.
Bytes Output4(const Bytes& data, std::uint8_t interleaved) {
    V4Clip c;
    c.interleaved = interleaved;
    c.data = data;
    return Build(c);
}

// Natural-order data of n "Int4" blocks and a version-4 file that holds it.
struct Clip4 {
    // Data in playing order; tests slice and concatenate this form and interleave the result to
    // get what a file should hold.
    Bytes natural;
    // Built version-4 bytes, whose data is Interleave4(natural) when the clip is interleaved and
    // natural itself otherwise.
    Bytes file;
};

// Holds blocks × kInt4Block bytes, e.g. Source4(5, true, 11) gives five interleaved blocks;
// distinct seeds let two sources be told apart after a join.
Clip4 Source4(std::size_t blocks, bool interleaved, std::uint32_t seed) {
    Clip4 c;
    c.natural = Pattern(blocks * kInt4Block, seed);
    V4Clip v;
    v.interleaved = interleaved ? 1 : 0;
    v.data = interleaved ? Interleave4(c.natural) : c.natural;
    c.file = Build(v);
    return c;
}

// Editors live in the edit layer's handle table, not in the fixture, so they outlast a test unless
// closed; each test gets its own TempDir.
class EditLayer : public ::testing::Test {
protected:
    void TearDown() override {
        // Leave no editor behind for the next test in this process.
        for (EditHandle h = 1; h < 16; ++h) EditClose(h);
    }
    // Absolute path of a file in this test's temporary directory.
    std::string Path(const std::string& name) const { return dir.File(name); }
    // Copies src[start, end) into a new file of the compression and closes both.
    std::uint16_t Copy(const std::string& out, const std::string& in, std::uint16_t compression, const char* start,
                       const char* end) {
        // The source is opened for reading and the destination created with the given compression;
        // neither handle is checked, so a failed open shows up as the copy's error.
        const EditHandle s = EditOpen(Path(in).c_str(), EDITMODE_READ, 0);
        const EditHandle d = EditOpen(Path(out).c_str(), EDITMODE_CREATED, compression);
        const std::uint16_t ok = EditCopyRange(d, s, start, end, nullptr);
        // Taken before the closes, because a failing close sets an error of its own
        // (EDITERR_INCOMPLETE in FailedWritesAreWriteErrors) and would hide the copy's.
        const std::uint16_t error = EditGetLastError();
        EXPECT_EQ(EditClose(s), 1);
        EXPECT_EQ(EditClose(d), 1);
        // 0 means copied; a warning is left for EditGetLastWarning, which the callers read after
        // this returns.
        return ok ? 0 : error;
    }

    TempDir dir;
};

// One file may be open for reading under several handles at once; after handle 2 is closed, the
// next open gets 2 again, not 4.
TEST_F(EditLayer, HandlesAreTheSmallestFree) {
    dir.Write("a.qd", Build(Source3()));
    const std::string a = Path("a.qd");
    EXPECT_EQ(EditOpen(a.c_str(), EDITMODE_READ, 0), 1);
    EXPECT_EQ(EditOpen(a.c_str(), EDITMODE_READ, 0), 2);
    EXPECT_EQ(EditOpen(a.c_str(), EDITMODE_READ, 0), 3);
    EXPECT_EQ(EditClose(2), 1);
    EXPECT_EQ(EditOpen(a.c_str(), EDITMODE_READ, 0), 2);
}

// With no editor open, handle 1 is invalid for every call; EditGetDuration reports that through a
// 0 duration.
TEST_F(EditLayer, WithoutEditorEveryCallFailsWithHandleError) {
    std::uint8_t flags = 0;
    EXPECT_EQ(EditGetFlags(1, &flags), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_HANDLE);
    EXPECT_EQ(EditClose(1), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_HANDLE);
    EXPECT_EQ(EditGetDuration(1), 0u);
}

// Each failure sets its own error, and a failed create leaves no file behind.
TEST_F(EditLayer, OpenFailures) {
    dir.Write("text", {'h', 'i', ' ', 't', 'h', 'e', 'r', 'e'});
    EXPECT_EQ(EditOpen(Path("missing").c_str(), EDITMODE_READ, 0), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_OPEN);
    EXPECT_EQ(EditOpen(Path("text").c_str(), EDITMODE_READ, 0), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_NOTCLIP);
    // Compressions 0 and 3 are refused when creating; 1 and 2 are the ones the other tests create
    // with.
    for (std::uint16_t compression : {std::uint16_t{0}, std::uint16_t{3}}) {
        EXPECT_EQ(EditOpen(Path("new.qd").c_str(), EDITMODE_CREATED, compression), 0);
        EXPECT_EQ(EditGetLastError(), EDITERR_COMPRESSION);
        EXPECT_FALSE(dir.Exists("new.qd"));
    }
    // Mode 2 is neither of the two named modes, and it is refused without creating the file.
    EXPECT_EQ(EditOpen(Path("new.qd").c_str(), 2, 1), 0);
    EXPECT_FALSE(dir.Exists("new.qd"));
}

// Only regular files are read as clips: a FIFO is not opened (nor read, nor waited on),
// even when a whole clip is waiting in it.
TEST_F(EditLayer, FifoIsNoInput) {
    ASSERT_EQ(::mkfifo(Path("f.qd").c_str(), 0644), 0);
    // Opened for reading and writing without blocking, so the open needs no other end and the clip
    // can be written into the pipe's buffer.
    const int fifo = ::open(Path("f.qd").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const Bytes clip = Build(Source3());
    ASSERT_EQ(::write(fifo, clip.data(), clip.size()), static_cast<ssize_t>(clip.size()));
    EXPECT_EQ(EditOpen(Path("f.qd").c_str(), EDITMODE_READ, 0), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_OPEN);
    // One byte more than the clip is asked for: getting exactly clip.size() back shows that
    // EditOpen took no byte out of the FIFO.
    Bytes left(clip.size() + 1);
    EXPECT_EQ(::read(fifo, left.data(), left.size()), static_cast<ssize_t>(clip.size()));
    ::close(fifo);
}

// Texts and flags can only be set on a created editor, and texts only until data is first copied;
// a read editor refuses both with EDITERR_MODE.
TEST_F(EditLayer, TextsChangeOnlyBeforeTheFirstCopy) {
    dir.Write("a.qd", Build(Source3()));
    const EditHandle in = EditOpen(Path("a.qd").c_str(), EDITMODE_READ, 0);
    const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 1);
    EXPECT_EQ(EditSetTitle(in, "x"), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_MODE);
    EXPECT_EQ(EditSetFlags(in, 1), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_MODE);
    EXPECT_EQ(EditSetTitle(out, "Title"), 1);
    ASSERT_EQ(EditCopyRange(out, in, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EditSetAuthor(out, "late"), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_MODE);
    // Flags still change after a copy and reach the header rewritten at close.
    EXPECT_EQ(EditSetFlags(out, CLIPFLAG_SELECTIVE_RECORD), 1);
    // Room for the source's title "T", which setting a title on the other editor left unchanged.
    char title[8];
    EXPECT_EQ(EditGetTitle(in, title, sizeof title), 1);
    EXPECT_STREQ(title, "T");
    EXPECT_EQ(EditClose(in), 1);
    EXPECT_EQ(EditClose(out), 1);
    // The file written at close has the title set before the copy, the flags set after it and the
    // whole source data.
    V3Clip expected;
    expected.title = "Title";
    expected.flags = CLIPFLAG_SELECTIVE_RECORD;
    expected.data = Source3().data;
    EXPECT_EQ(dir.Read("b.qd"), Build(expected));
}

// The source is compression 1 and the destination 2: the copy is refused only after the
// destination's version-4 header has been written.
TEST_F(EditLayer, CopyBetweenCompressionsFailsAfterTheHeaderIsWritten) {
    dir.Write("a.qd", Build(Source3()));
    EXPECT_EQ(Copy("b.qd", "a.qd", 2, nullptr, nullptr), EDITERR_COMPRESSION);
    // That header, with no data and interleaved 0, is all the file holds once it is closed.
    EXPECT_EQ(dir.Read("b.qd"), Output4({}, 0));
}

// start and end are time texts, null standing for the clip's start or end; from and to are the
// expected byte range at 100 bytes a tenth; warning is the expected EditGetLastWarning.
struct RangeCase {
    const char* name;
    const char* start;
    const char* end;
    std::size_t from, to; // bytes of the source copied
    std::uint16_t warning;
};

// Makes gtest print a case by its name.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class EditRange : public EditLayer, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(EditRange, CopiesAndWarns) {
    const RangeCase& c = GetParam();
    dir.Write("a.qd", Build(Source3()));
    // Compression 1 matches the source, so the copied bytes are the source's bytes.
    ASSERT_EQ(Copy("b.qd", "a.qd", 1, c.start, c.end), 0);
    EXPECT_EQ(EditGetLastWarning(), c.warning);
    EXPECT_EQ(dir.Read("b.qd"), Output3(Slice(Source3().data, c.from, c.to)));
}

// Relative: "+2.4" counts from the start, 1.2 + 2.4 = 3.6 s = byte 3600. EndBeyond: "0:1.2" is
// minutes:seconds, 1.2 s; end 10 s passes 6.4, so the copy runs to 6400 and warns. A null end
// warns too. StartBeyond: both times pass 6.4, nothing copied. StartAtTheEnd: start 6.4 lies on
// the clip's end, not beyond it, so only the end 7.4 warns.
INSTANTIATE_TEST_SUITE_P(Ranges, EditRange,
                         ::testing::Values(RangeCase{"Whole", nullptr, nullptr, 0, 6400, EDITWARN_END},
                                           RangeCase{"Absolute", "1.2", "3.6", 1200, 3600, 0},
                                           RangeCase{"Relative", "1.2", "+2.4", 1200, 3600, 0},
                                           RangeCase{"NoEnd", "1.2", nullptr, 1200, 6400, EDITWARN_END},
                                           RangeCase{"EndBeyond", "0:1.2", "10", 1200, 6400, EDITWARN_END},
                                           RangeCase{"StartBeyond", "10", "11", 0, 0, EDITWARN_BOTH},
                                           RangeCase{"StartBeyondNoEnd", "7", nullptr, 0, 0, EDITWARN_BOTH},
                                           RangeCase{"StartAtTheEnd", "6.4", "+1", 0, 0, EDITWARN_END}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The bytes after the last whole tenth cannot be reached by time: nothing is copied, successfully.
TEST_F(EditLayer, StartInTheLastPartOfATenth) {
    // 6460 bytes are 64 whole tenths and 60 more; "6.4" begins at byte 6400, inside that partial
    // tenth, and the end 7.4 lies beyond, hence EDITWARN_END.
    V3Clip source = Source3();
    source.data = Pattern(6460, 9);
    dir.Write("a.qd", Build(source));
    ASSERT_EQ(Copy("b.qd", "a.qd", 1, "6.4", "+1"), 0);
    EXPECT_EQ(EditGetLastWarning(), EDITWARN_END);
    EXPECT_EQ(dir.Read("b.qd"), Output3({}));
}

// Two minutes to one minute: the range is refused as EDITERR_RANGE.
TEST_F(EditLayer, EndBeforeStartFails) {
    dir.Write("a.qd", Build(Source3()));
    EXPECT_EQ(Copy("b.qd", "a.qd", 1, "2:00", "1:00"), EDITERR_RANGE);
}

// Shared with Record: each test clears the list and sets the answer before a copy that uses the
// callback.
std::vector<std::uint16_t> g_reported;
std::uint16_t g_answer = 1;

// Logs every percentage the copy reports; the returned answer, when 0, stops the copy.
std::uint16_t Record(std::uint16_t percent) {
    g_reported.push_back(percent);
    return g_answer;
}

TEST_F(EditLayer, ProgressAndStop) {
    V3Clip small = Source3();
    small.data = Pattern(960, 3); // four units of 240 bytes
    dir.Write("a.qd", Build(small));
    for (std::uint16_t answer : {std::uint16_t{1}, std::uint16_t{0}}) {
        g_reported.clear();
        g_answer = answer;
        const EditHandle in = EditOpen(Path("a.qd").c_str(), EDITMODE_READ, 0);
        const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 1);
        // A copy stopped by the callback still returns 1: stopping is no failure.
        EXPECT_EQ(EditCopyRange(out, in, nullptr, nullptr, Record), 1);
        EditClose(in);
        EditClose(out);
        if (answer != 0) {
            // Each report is one 240-byte unit further: 240 of 960 is 25 %.
            EXPECT_EQ(g_reported, (std::vector<std::uint16_t>{25, 50, 75, 100}));
            EXPECT_EQ(dir.Read("b.qd"), Output3(small.data));
        } else {
            // Stopped at the first report: what was copied stays.
            EXPECT_EQ(g_reported, (std::vector<std::uint16_t>{25}));
            // After the stop at 25 % the file holds the first 240 bytes, and it is finished at
            // close as a clip of just those bytes.
            EXPECT_EQ(dir.Read("b.qd"), Output3(Slice(small.data, 0, 240)));
        }
    }
}

// Over many writes, every percentage is reported once, in order, from the first piece on.
TEST_F(EditLayer, ProgressOverManyWrites) {
    // 2,600,000 bytes with a start of "0.6" (byte 600) leave 2,599,400 bytes to copy, enough
    // writes for every percentage from 0 to 100.
    V3Clip big = Source3();
    big.data = Pattern(2600000, 5);
    dir.Write("a.qd", Build(big));
    g_reported.clear();
    g_answer = 1;
    const EditHandle in = EditOpen(Path("a.qd").c_str(), EDITMODE_READ, 0);
    const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 1);
    EXPECT_EQ(EditCopyRange(out, in, "0.6", nullptr, Record), 1);
    EditClose(in);
    EditClose(out);
    // The expected list is 0, 1, ..., 100, with 0 reported first.
    std::vector<std::uint16_t> every(101);
    for (std::uint16_t p = 0; p <= 100; ++p) every[p] = p;
    EXPECT_EQ(g_reported, every);
    EXPECT_EQ(dir.Read("b.qd"), Output3(Slice(big.data, 600, 2600000)));
}

// After a copy the destination keeps only those of its flags that the source also has: a plain
// source clears both, and a Velluto source keeps Velluto only if it was set, never adding it.
TEST_F(EditLayer, DestinationKeepsOnlyFlagsTheSourceHas) {
    V3Clip velluto = Source3();
    velluto.flags = CLIPFLAG_VELLUTO;
    dir.Write("plain.qd", Build(Source3()));
    dir.Write("velluto.qd", Build(velluto));
    struct {
        const char* source;
        std::uint8_t before, after;
    } cases[] = {{"plain.qd", CLIPFLAG_VELLUTO | CLIPFLAG_SELECTIVE_RECORD, 0},
                 {"velluto.qd", 0, 0},
                 {"velluto.qd", CLIPFLAG_VELLUTO, CLIPFLAG_VELLUTO}};
    for (const auto& c : cases) {
        const EditHandle in = EditOpen(Path(c.source).c_str(), EDITMODE_READ, 0);
        const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 1);
        EditSetFlags(out, c.before);
        EXPECT_EQ(EditCopyRange(out, in, nullptr, nullptr, nullptr), 1);
        // Starts at 0xFF so a check of 0 shows the value EditGetFlags wrote.
        std::uint8_t flags = 0xFF;
        EXPECT_EQ(EditGetFlags(out, &flags), 1);
        EXPECT_EQ(flags, c.after) << c.source << " " << int(c.before);
        EditClose(in);
        EditClose(out);
    }
}

// Files are told apart by what they are, not by name: a hard link to an open source cannot be
// created over, and a file being created cannot be opened for reading.
TEST_F(EditLayer, NoFileIsBothReadAndWritten) {
    const Bytes source = Build(Source3());
    dir.Write("a.qd", source);
    std::filesystem::create_hard_link(Path("a.qd"), Path("link.qd"));
    const EditHandle in = EditOpen(Path("a.qd").c_str(), EDITMODE_READ, 0);
    EXPECT_EQ(EditOpen(Path("link.qd").c_str(), EDITMODE_CREATED, 1), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_OPEN);
    // The refused create left the source's bytes untouched.
    EXPECT_EQ(dir.Read("a.qd"), source);
    const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 1);
    EXPECT_EQ(EditOpen(Path("b.qd").c_str(), EDITMODE_READ, 0), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_OPEN);
    EditClose(in);
    EditClose(out);
}

TEST_F(EditLayer, FailedWritesAreWriteErrors) {
    // A device is no file a clip can be created in: it is refused at the open, and left alone.
    EXPECT_EQ(EditOpen("/dev/full", EDITMODE_CREATED, 1), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_OPEN);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    // Nothing can be written: the create fails, and leaves no file.
    {
        // With a file size limit of 0 not even the header can be written; the limit ends with this
        // scope.
        FileSizeLimit nothing(0);
        EXPECT_EQ(EditOpen(Path("c.qd").c_str(), EDITMODE_CREATED, 1), 0);
        EXPECT_EQ(EditGetLastError(), EDITERR_INCOMPLETE);
    }
    EXPECT_FALSE(dir.Exists("c.qd"));

    // A copy that runs into the limit fails, and so does finishing the file.
    dir.Write("a.qd", Source4(2, true, 5).file);
    const EditHandle in = EditOpen(Path("a.qd").c_str(), EDITMODE_READ, 0);
    const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 2);
    FileSizeLimit limit(1000);
    EXPECT_EQ(EditCopyRange(out, in, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_INCOMPLETE);
    EXPECT_EQ(EditClose(in), 1);
    // Closing the destination has to finish the file, and that fails too with EDITERR_INCOMPLETE,
    // while the source closes normally.
    EXPECT_EQ(EditClose(out), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_INCOMPLETE);
}

TEST_F(EditLayer, InterleavedSourceIsCopiedInWholeBlocks) {
    // Five interleaved blocks in seed 11's pattern.
    const Clip4 source = Source4(5, true, 11);
    dir.Write("a.qd", source.file);
    // 2 s lies in block 1 and 5 s in block 3: blocks 1 to 3 are copied.
    ASSERT_EQ(Copy("b.qd", "a.qd", 2, "2", "5"), 0);
    // Blocks 1 to 3 are bytes [kInt4Block, 4 × kInt4Block) of the natural data, interleaved again
    // and marked as interleaved.
    EXPECT_EQ(dir.Read("b.qd"), Output4(Interleave4(Slice(source.natural, kInt4Block, 4 * kInt4Block)), 1));
}

// Two sources of two blocks each are joined into one compression-2 file in both orders; the first
// source decides whether the file holds interleaved data, and the second is put in that order.
TEST_F(EditLayer, DestinationIsMarkedByWhatItHolds) {
    const Clip4 interleaved = Source4(2, true, 21);
    const Clip4 plain = Source4(2, false, 22);
    dir.Write("i.qd", interleaved.file);
    dir.Write("p.qd", plain.file);
    struct {
        const char* first;
        const char* second;
        Bytes data;
        std::uint8_t interleaved;
    } cases[] = {
        {"i.qd", "p.qd", Interleave4(Concat(interleaved.natural, plain.natural)), 1},
        {"p.qd", "i.qd", Concat(plain.natural, interleaved.natural), 0},
    };
    for (const auto& c : cases) {
        const EditHandle out = EditOpen(Path("b.qd").c_str(), EDITMODE_CREATED, 2);
        for (const char* name : {c.first, c.second}) {
            const EditHandle in = EditOpen(Path(name).c_str(), EDITMODE_READ, 0);
            EXPECT_EQ(EditCopyRange(out, in, nullptr, nullptr, nullptr), 1);
            EditClose(in);
        }
        EXPECT_EQ(EditClose(out), 1);
        EXPECT_EQ(dir.Read("b.qd"), Output4(c.data, c.interleaved)) << c.first;
    }
}

// Data that the library cannot put in playing order is not copied as it stands either.
TEST_F(EditLayer, UnreadableBlocksAreNotCopied) {
    // The "Int5" order cannot be undone, so the copy fails with EDITERR_READINPUT and copies
    // nothing.
    V4Clip unknown;
    unknown.interleaverId = "Int5";
    unknown.data = Pattern(2 * kInt4Block, 6);
    dir.Write("a.qd", Build(unknown));
    EXPECT_EQ(Copy("b.qd", "a.qd", 2, nullptr, nullptr), EDITERR_READINPUT);
}

// A source that holds less than its header gives fails the copy as the source's fault, wherever the
// range meets the missing part: a start that the file no longer reaches copies nothing, and says so.
TEST_F(EditLayer, SourceShortOfItsHeaderIsTheSourcesFault) {
    // The header counts 64 tenths but the file holds 3000 bytes, 30 tenths.
    V3Clip short3 = Source3();
    short3.dataLength = 6400;
    short3.data = Slice(short3.data, 0, 3000);
    dir.Write("s3.qd", Build(short3));
    // Three blocks by the header; the file ends in the second.
    V4Clip short4;
    // At 190 bytes a tenth a block of 2736 bytes spans 14.4 tenths; the file holds block 0 and 100
    // bytes of block 1.
    short4.dataLength = 3 * kInt4Block;
    short4.data = Slice(Interleave4(Pattern(3 * kInt4Block, 12)), 0, kInt4Block + 100);
    short4.finished = false;
    dir.Write("s4.qd", Build(short4));
    const struct {
        const char* file;
        std::uint16_t compression;
        const char* start;
        const char* end;
        // For s3: 1 to 2 s are bytes 1000 to 2000, all held; 2 to 4 s end at 4000, past byte 3000;
        // 4 s lies within the header's 64 tenths but not in the file, so it fails rather than
        // warning. For s4: 0.2 to 0.7 s lie in block 0; 3 s is 30 tenths, byte 5700, in block 2.
        std::uint16_t error; // 0: copied
    } cases[] = {
        {"s3.qd", 1, nullptr, nullptr, EDITERR_SHORTINPUT}, {"s3.qd", 1, "1", "2", 0},
        {"s3.qd", 1, "2", "4", EDITERR_SHORTINPUT},         {"s3.qd", 1, "4", "5", EDITERR_SHORTINPUT},
        {"s4.qd", 2, nullptr, nullptr, EDITERR_SHORTINPUT}, {"s4.qd", 2, "0.2", "+0.5", 0},
        {"s4.qd", 2, "3", "+1", EDITERR_SHORTINPUT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Copy("b.qd", c.file, c.compression, c.start, c.end), c.error)
            << c.file << " " << (c.start ? c.start : "-") << " " << (c.end ? c.end : "-");
    }
}

// A source that shrinks while it is read (another program truncates it) fails the cut and the join alike.
std::string g_shrinking;
// A progress callback that cuts the source being read to 1000 bytes at its first report and lets
// the copy go on.
std::uint16_t ShrinkSource(std::uint16_t) {
    std::filesystem::resize_file(g_shrinking, 1000);
    return 1;
}

TEST_F(EditLayer, SourceThatShrinksWhileReadIsTheSourcesFault) {
    V3Clip big = Source3();
    // 8 MiB of data by the header; the bytes themselves are added by resize_file below as zeros.
    big.dataLength = 8u << 20;
    big.data.clear();
    const Bytes header = Build(big);
    g_shrinking = Path("big.qd");
    dir.Write("a.qd", Build(Source3()));
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "append");
        // Rewritten on each pass, because the previous pass truncated it.
        dir.Write("big.qd", header);
        std::filesystem::resize_file(g_shrinking, header.size() + big.dataLength.value());
        if (cut) {
            // Two hours are 72,000 tenths, 7,200,000 bytes, within the 8 MiB the header gives, so
            // the failure can only come from the truncation.
            EXPECT_EQ(EditCut(Path("out.qd").c_str(), g_shrinking.c_str(), "0", "+2:00:00", ShrinkSource), 0);
            EXPECT_EQ(EditGetLastError(), EDITERR_SHORTINPUT);
        } else {
            // The first file joined is the small clip; the shrinking one is appended to it.
            const EditHandle out = EditPasteFirst(Path("out.qd").c_str(), Path("a.qd").c_str(), nullptr);
            ASSERT_NE(out, 0);
            EXPECT_EQ(EditPasteAppend(out, g_shrinking.c_str(), ShrinkSource), 0);
            EXPECT_EQ(EditGetLastError(), EDITERR_SHORTINPUT);
            EditPasteClose(out);
        }
    }
}

// A time text and the tenths CEditor::ParseTime should give for it.
struct TimeCase {
    const char* text;
    std::uint32_t tenths;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << (c.text ? c.text : "null"); }

class EditTime : public ::testing::TestWithParam<TimeCase> {};

// ParseTime is called on the class, with no editor open, so this suite needs no fixture.
TEST_P(EditTime, Parses) { EXPECT_EQ(CEditor::ParseTime(GetParam().text), GetParam().tenths) << GetParam().text; }

// "1:30.5" = 90 s + 5 tenths = 905. "1.25" gives 12: only one digit after the point counts. "3.x"
// stops at x, 30. "7:" is 7 minutes, 4200. "9:1:2:3:4" keeps the last four fields, 1 day 2 h 3 min
// 4 s = 93,784 s. Too large a value stays at 4294967295, as 5000 days (4,320,000,000 tenths)
// shows.
INSTANTIATE_TEST_SUITE_P(Texts, EditTime,
                         ::testing::Values(TimeCase{nullptr, 0}, TimeCase{"", 0}, TimeCase{"1:30.5", 905},
                                           TimeCase{"90", 900}, TimeCase{"2:00:00", 72000}, TimeCase{"1:0:0:0", 864000},
                                           TimeCase{".5", 5}, TimeCase{"1.25", 12}, TimeCase{"3.x", 30},
                                           TimeCase{"abc", 0}, TimeCase{"7:", 4200}, TimeCase{"9:1:2:3:4", 937840},
                                           TimeCase{"99999999999", 4294967295u}, TimeCase{"5000:0:0:0", 4294967295u}));

} // namespace
