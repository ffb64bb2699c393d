// Clips of gigabytes, as sparse files: cuts from beyond 2 GiB, and joins whose data the
// format's 32-bit data length could not count.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "FileSizeLimit.h"
#include "SparseFile.h"
#include "ToolRun.h"
#include "edit/EditLayer.h"

namespace {

void Put32At(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A clip whose data of dataLength bytes is a hole but for pieces (at offsets into the data);
// a version-4 clip gets its chunk size and chunk table.
bool WriteLargeClip(const TempDir& dir, const std::string& name, Bytes header, std::uint64_t dataLength,
                    std::vector<SparsePiece> pieces, bool version4) {
    const std::uint64_t dataStart = header.size();
    for (SparsePiece& p : pieces) p.offset += dataStart;
    std::uint64_t size = dataStart + dataLength;
    if (version4) {
        const std::uint64_t table = (size + 3) / 4 * 4;
        Put32At(header, 12, static_cast<std::uint32_t>(table - 16));
        const Bytes entries = V4ChunkTable(static_cast<std::uint32_t>(table));
        pieces.push_back({table, entries});
        size = table + entries.size();
    }
    pieces.push_back({0, header});
    return WriteSparseFile(dir.File(name), size, pieces);
}

constexpr long kWriteLimit = 8L << 20;

struct FarCut {
    std::string name;
    bool version4;
    std::uint64_t dataLength;
    std::string start, end;
    std::uint64_t offset; // of the range in the data
    std::size_t bytes;
};

void PrintTo(const FarCut& c, std::ostream* os) { *os << c.name; }

class LargeCut : public ::testing::TestWithParam<FarCut> {};

// The range lies beyond 2 GiB; the clip's first bytes are no part of it.
TEST_P(LargeCut, CopiesTheAskedRange) {
    const FarCut& c = GetParam();
    TempDir dir;
    const Bytes range = Marker(c.bytes, 5), first = Marker(c.bytes, 9);
    V3Clip v3;
    v3.dataLength = static_cast<std::uint32_t>(c.dataLength);
    V4Clip v4;
    v4.dataLength = static_cast<std::uint32_t>(c.dataLength);
    v4.finished = false;
    ASSERT_TRUE(WriteLargeClip(dir, "big.qd", c.version4 ? Build(v4) : Build(v3), c.dataLength,
                               {{0, first}, {c.offset, range}}, c.version4));

    const ToolResult r = RunQdcut(dir.Path(), {"out.qd", "big.qd", c.start, c.end}, kWriteLimit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    V3Clip cut3;
    cut3.data = range;
    V4Clip cut4;
    cut4.data = range;
    EXPECT_EQ(dir.Read("out.qd"), c.version4 ? Build(cut4) : Build(cut3));
}

INSTANTIATE_TEST_SUITE_P(
    Far, LargeCut,
    ::testing::Values(
        // 100 bytes a tenth: 600 hours in is 2,160,000,000 bytes, 12 seconds 12,000 bytes.
        FarCut{"Version3", false, 2200000000u, "600:00:00", "+12", 2160000000u, 12000},
        // 190 bytes a tenth in blocks of 2736: 320 hours in is block 800,000; 5 seconds end in its fourth.
        FarCut{"Version4", true, 840643u * kInt4Block, "320:00:00", "+5", 800000u * kInt4Block, 4 * kInt4Block}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

struct Join {
    std::string name;
    bool version4;
};

void PrintTo(const Join& c, std::ostream* os) { *os << c.name; }

class LargeJoin : public ::testing::TestWithParam<Join> {
protected:
    // small.qd, and huge.qd whose data fits the format alone but not after small's.
    void SetUp() override {
        const bool v4 = GetParam().version4;
        V3Clip small3;
        small3.data = Pattern(6400, 3);
        V4Clip small4;
        small4.data = Pattern(2 * kInt4Block, 3);
        small = v4 ? Build(small4) : Build(small3);
        dir.Write("small.qd", small);

        V3Clip huge3;
        V4Clip huge4;
        huge4.finished = false;
        // Version 4: the chunk table must follow the padded chunk at a 32-bit offset.
        const std::uint64_t header = Build(huge4).size();
        const std::uint64_t length =
            v4 ? (0xFFFFFFFCu - header) / kInt4Block * kInt4Block : std::uint64_t{UINT32_MAX} - 1000;
        huge3.dataLength = huge4.dataLength = static_cast<std::uint32_t>(length);
        ASSERT_TRUE(WriteLargeClip(dir, "huge.qd", v4 ? Build(huge4) : Build(huge3), length, {}, v4));
    }

    TempDir dir;
    Bytes small;
};

// The append fails at the format's data limit before writing any of its data; what was joined
// before it stands, counted right.
TEST_P(LargeJoin, AppendThatPassesTheDataLengthFailsBeforeWriting) {
    const FileSizeLimit limit(kWriteLimit);
    const EditHandle out = EditPasteFirst(dir.File("out.qd").c_str(), dir.File("small.qd").c_str(), nullptr);
    ASSERT_NE(out, 0);
    EXPECT_EQ(EditPasteAppend(out, dir.File("huge.qd").c_str(), nullptr), 0);
    EXPECT_EQ(EditGetLastError(), EDITERR_DATALIMIT);
    EXPECT_EQ(EditPasteClose(out), 1);
    EXPECT_EQ(dir.Read("out.qd"), small);
}

TEST_P(LargeJoin, QdpasteNamesTheLimit) {
    const ToolResult r = RunQdpaste(dir.Path(), {"out.qd", "small.qd", "huge.qd"}, kWriteLimit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: Output file out.qd would pass the format's 4 GiB data limit.\n");
    // Whatever is left of the output holds no byte of the huge clip.
    if (dir.Exists("out.qd")) {
        EXPECT_LE(dir.Read("out.qd").size(), small.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Sparse, LargeJoin, ::testing::Values(Join{"Version3", false}, Join{"Version4", true}),
                         [](const auto& paramInfo) { return paramInfo.param.name; });

} // namespace
