// Header fields of objects built in memory: defaults, texts copied out, codec id, interleaver set-up.
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "qdclip/BoundedString.h"
#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"

namespace {

// The multibyte test below needs a UTF-8 character set from the start: the library asks once.
const bool kUtf8Locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;

// One row of the CopyBoundedString table: the source text, the size passed as the limit, and the
// exact bytes expected in the first size bytes afterwards.
struct CopyCase {
    const char* name;
    const char* text;
    std::uint16_t size;
    Bytes written; // the first size bytes of the buffer afterwards
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyBounded : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBounded, CopiesTerminatesAndFills) {
    const CopyCase& c = GetParam();
    // The buffer is filled with 0xAA so that any byte written at or beyond size shows up; 16 is
    // larger than every size in the table, whose largest is 6.
    Bytes buffer(16, 0xAA);
    CopyBoundedString(reinterpret_cast<char*>(buffer.data()), c.text, c.size);
    // Comparing hex strings makes a failure print the differing bytes rather than opaque vectors.
    EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + c.size)), Hex(c.written));
    EXPECT_TRUE(Bytes(buffer.begin() + c.size, buffer.end()) == Bytes(16u - c.size, 0xAA)) << "written past size";
}

// The limit counts the terminator: size n leaves n - 1 bytes of text. For "TwoByteCut", size 5
// leaves 4 bytes, "abc" plus the first byte of the two-byte character; that byte is dropped and
// both remaining bytes are zero. For "FourByteCut", size 4 leaves 3 bytes, too few for the
// four-byte character, so all four bytes are zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBounded,
    ::testing::Values(CopyCase{"SizeZeroWritesNothing", "abc", 0, {}}, CopyCase{"SizeOneIsEmpty", "abc", 1, {0}},
                      CopyCase{"CutToSizeMinusOne", "Hello", 5, {'H', 'e', 'l', 'l', 0}},
                      CopyCase{"ZeroFilled", "ab", 6, {'a', 'b', 0, 0, 0, 0}},
                      CopyCase{"Exact", "abc", 4, {'a', 'b', 'c', 0}},
                      // An incomplete UTF-8 character at the end is dropped, and the rest zeroed.
                      CopyCase{"TwoByteCut", "abc\xC3\xA9", 5, {'a', 'b', 'c', 0, 0}},
                      CopyCase{"TwoByteWhole", "abc\xC3\xA9", 6, {'a', 'b', 'c', 0xC3, 0xA9, 0}},
                      CopyCase{"ThreeByteCutAfterOne", "ab\xE2\x82\xAC", 4, {'a', 'b', 0, 0}},
                      CopyCase{"ThreeByteCutAfterTwo", "ab\xE2\x82\xAC", 5, {'a', 'b', 0, 0, 0}},
                      CopyCase{"ThreeByteWhole", "ab\xE2\x82\xAC", 6, {'a', 'b', 0xE2, 0x82, 0xAC, 0}},
                      CopyCase{"FourByteCut", "\xF0\x9F\x98\x80x", 4, {0, 0, 0, 0}},
                      CopyCase{"FourByteWhole", "\xF0\x9F\x98\x80x", 5, {0xF0, 0x9F, 0x98, 0x80, 0}},
                      CopyCase{"WholeBeforeCut", "\xC3\xA9\xC3\xA9", 4, {0xC3, 0xA9, 0, 0}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A null text writes an empty string. buffer[4] lies just past the size of 4, so it must keep its
// 'x'.
TEST(CopyBounded, NullTextGivesEmpty) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    CopyBoundedString(buffer, nullptr, 4);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[4], 'x');
}

using Setter = ClipError (CClipFile::*)(const char*);
using Getter = void (CClipFile::*)(char*, std::uint16_t);

// Pairs a setter with its getter through member pointers, so one test body runs against each of
// the five text fields.
struct TextField {
    const char* name;
    Setter set;
    Getter get;
};

class TextGetters : public ::testing::TestWithParam<TextField> {};

// Each getter follows the same rule as CopyBoundedString: at most size - 1 bytes and only whole
// characters. The assertion fails when the UTF-8 locale could not be set at static initialisation,
// before any multibyte cutting is checked.
TEST_P(TextGetters, BoundedAndWholeCharacters) {
    ASSERT_TRUE(kUtf8Locale);
    CClipFile4 f;
    auto set = GetParam().set;
    auto get = GetParam().get;
    char buffer[16];
    // The 'x' fill means an unset field passes only if the getter itself writes the terminator.
    std::memset(buffer, 'x', sizeof buffer);
    (f.*get)(buffer, 8);
    EXPECT_STREQ(buffer, "") << "unset";
    ASSERT_EQ((f.*set)("Hello"), CLIPERR_NONE);
    (f.*get)(buffer, 5);
    EXPECT_STREQ(buffer, "Hell");
    (f.*get)(buffer, 1);
    EXPECT_STREQ(buffer, "");
    ASSERT_EQ((f.*set)("abc\xC3\xA9"), CLIPERR_NONE);
    (f.*get)(buffer, 5);
    EXPECT_STREQ(buffer, "abc");
    (f.*get)(buffer, 6);
    EXPECT_STREQ(buffer, "abc\xC3\xA9");
    ASSERT_EQ((f.*set)(""), CLIPERR_NONE);
    (f.*get)(buffer, 8);
    EXPECT_STREQ(buffer, "");
}

INSTANTIATE_TEST_SUITE_P(Fields, TextGetters,
                         ::testing::Values(TextField{"Title", &CClipFile::SetTitle, &CClipFile::GetTitle},
                                           TextField{"Author", &CClipFile::SetAuthor, &CClipFile::GetAuthor},
                                           TextField{"Copyright", &CClipFile::SetCopyright, &CClipFile::GetCopyright},
                                           TextField{"StreamTag", &CClipFile::SetStreamTag, &CClipFile::GetStreamTag},
                                           TextField{"FileName", &CClipFile::SetFileName, &CClipFile::GetFileName}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// SetCodec keeps only the first four characters of the id, so "14_4x" reads back as "14_4". id[5]
// keeping its 'z' shows that GetCodec writes at most the four characters and the terminator.
TEST(CodecId, KeepsFourCharacters) {
    CClipFile4 f;
    f.SetCodec(3, "14_4x");
    std::uint16_t flavor = 0;
    char id[8];
    std::memset(id, 'z', sizeof id);
    f.GetCodec(flavor, id);
    EXPECT_EQ(flavor, 3);
    EXPECT_STREQ(id, "14_4");
    EXPECT_EQ(id[5], 'z');
}

TEST(Defaults, OfEachVersion) {
    CClipFile4 v4;
    CClipFile3 v3;
    struct Case {
        CClipFile* file;
        std::uint16_t version;
        std::uint32_t granularity;
        Geometry geometry;
        std::uint32_t blockBytes; // also the seek unit
        std::uint16_t headerSize;
    };
    // GetRateFixed's 0x1F400000 is 8000 shifted left 16 bits, which matches the 8000.0 read back
    // as a float.
    for (const Case& c : {Case{&v4, 4, 0, {12, 228, 0}, 0, 49 + 4}, // "Int0", empty codec id, no texts
                          Case{&v3, 3, 20, {12, 240, 0}, 2880, 24}}) {
        SCOPED_TRACE(c.version);
        CClipFile& f = *c.file;
        EXPECT_EQ(f.GetVersion(), c.version);
        EXPECT_EQ(f.GetRevision(), 0);
        EXPECT_EQ(f.GetRateFixed(), 0x1F400000u);
        EXPECT_FLOAT_EQ(f.GetRateFloat(), 8000.0f);
        EXPECT_EQ(f.GetBits(), 16);
        EXPECT_EQ(f.GetChannels(), 1);
        EXPECT_EQ(f.GetGranularity(), c.granularity);
        EXPECT_EQ(f.GetCodecFlavor(), 0);
        EXPECT_EQ(f.GetStreamType(), 0);
        EXPECT_EQ(GeometryOf(f), c.geometry);
        EXPECT_EQ(f.GetSeekUnit(), c.blockBytes);
        EXPECT_EQ(f.GetBlockBytes(), c.blockBytes);
        EXPECT_EQ(f.GetDuration(), 0u);
        EXPECT_EQ(f.HeaderSize(), c.headerSize);
    }
}

TEST(SetInterleaver, IdsThatNameNoInterleaver) {
    for (const char* id : {"Int0", "Int5", "int4"}) {
        CClipFile4 f;
        f.SetInterleaved(1);
        // The global is cleared first, so the check that follows proves this call set it. The
        // lowercase "int4" fails as well, so the id match is case-sensitive.
        g_clipLastError = 0;
        EXPECT_EQ(f.SetInterleaver(id), CLIPERR_NOMEMORY) << id;
        EXPECT_EQ(g_clipLastError, CLIPERR_NOMEMORY);
    }
}

TEST(SetInterleaver, Int4Interleaved) {
    CClipFile4 f;
    f.SetInterleaveParams(10, 20, 1);
    // The value 99 is planted so that success must actively reset the global to CLIPERR_NONE.
    g_clipLastError = 99;
    ASSERT_EQ(f.SetInterleaver("Int4"), CLIPERR_NONE);
    EXPECT_EQ(g_clipLastError, CLIPERR_NONE);
    std::uint16_t units = 0, unitBytes = 0;
    std::uint8_t interleaved = 0;
    f.GetInterleaveParams(units, unitBytes, interleaved);
    // When interleaved, the 10 × 20 geometry passed in is replaced by 12 units of 228 bytes, so
    // both the block size and the seek unit are 12 × 228 = 2736.
    EXPECT_EQ(units, 12);
    EXPECT_EQ(unitBytes, 228);
    EXPECT_EQ(f.GetUnitBytes(), 228);
    EXPECT_EQ(f.GetBlockBytes(), 2736u);
    EXPECT_EQ(f.GetSeekUnit(), 2736u);
    const Bytes natural = Pattern(2736, 91);
    Bytes stored(2736);
    // InterleaveBlock must produce the same permutation as the test helper Interleave4.
    ASSERT_EQ(f.InterleaveBlock(natural.data(), stored.data()), CLIPERR_NONE);
    EXPECT_TRUE(stored == Interleave4(natural));
}

TEST(SetInterleaver, Int4UninterleavedKeepsTheGeometryGiven) {
    CClipFile4 f;
    f.SetInterleaveParams(10, 20, 0);
    ASSERT_EQ(f.SetInterleaver("Int4x"), CLIPERR_NONE); // kept as "Int4"
    std::uint16_t units = 0, unitBytes = 0;
    std::uint8_t interleaved = 0;
    f.GetInterleaveParams(units, unitBytes, interleaved);
    EXPECT_EQ(units, 10);
    EXPECT_EQ(unitBytes, 20);
    // When not interleaved, the given geometry is kept: 10 units × 20 bytes gives a block and seek
    // unit of 200.
    EXPECT_EQ(f.GetBlockBytes(), 200u);
    EXPECT_EQ(f.GetSeekUnit(), 200u);
}

} // namespace
