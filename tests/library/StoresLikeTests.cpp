// Whether one clip's stored data bytes, copied as they stand, play alike in another clip.
#include <gtest/gtest.h>

#include <memory>

#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"

namespace {

struct Layout {
    std::uint16_t version;
    const char* interleaver; // version 4 only
    bool interleaved;
    std::uint16_t units = 12;
    std::uint16_t unitBytes = 228;
};

std::unique_ptr<CClipFile> Make(const Layout& l) {
    if (l.version == 3) return std::make_unique<CClipFile3>();
    auto file = std::make_unique<CClipFile4>();
    file->SetInterleaveParams(l.units, l.unitBytes, l.interleaved ? 1 : 0);
    file->SetInterleaver(l.interleaver);
    return file;
}

struct Pair {
    const char* name;
    Layout source;
    Layout target;
    bool alike;
};

void PrintTo(const Pair& c, std::ostream* os) { *os << c.name; }

class StoresLike : public ::testing::TestWithParam<Pair> {};

TEST_P(StoresLike, AnswersForThePairAndAgreesBothWays) {
    const Pair& c = GetParam();
    const auto source = Make(c.source);
    const auto target = Make(c.target);
    EXPECT_EQ(source->StoresLike(*target), c.alike);
    EXPECT_EQ(target->StoresLike(*source), c.alike);
}

const Layout kV3{3, nullptr, false};
const Layout kPlain{4, "Int0", false};
const Layout kInt4{4, "Int4", true};

INSTANTIATE_TEST_SUITE_P(
    Pairs, StoresLike,
    ::testing::Values(Pair{"v3_v3", kV3, kV3, true}, Pair{"v3_v4plain", kV3, kPlain, true},
                      // Plain data lies in playing order whatever its units.
                      Pair{"v4plain_otherUnits", kPlain, Layout{4, "Int0", false, 6, 100}, true},
                      Pair{"v4plain_unknownInterleaverPlain", kPlain, Layout{4, "Int9", false}, true},
                      Pair{"v3_v4interleaved", kV3, kInt4, false}, Pair{"v4plain_v4interleaved", kPlain, kInt4, false},
                      Pair{"interleaved_same", kInt4, kInt4, true},
                      // Blocks of another geometry (2880 bytes of 240-byte units).
                      Pair{"interleaved_otherGeometry", kInt4, Layout{4, "Int3", true}, false},
                      // The same block geometry (12 x 228) reordered by another interleaver.
                      Pair{"interleaved_otherInterleaver", kInt4, Layout{4, "Int9", true}, false},
                      Pair{"unknownInterleaver_same", Layout{4, "Int9", true}, Layout{4, "Int9", true}, true},
                      // One block size, cut into other units.
                      Pair{"unknownInterleaver_otherUnits", Layout{4, "Int9", true}, Layout{4, "Int9", true, 6, 456},
                           false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
