// Files that end before their stated data.
#include <gtest/gtest.h>

#include <memory>

#include "ClipBytes.h"
#include "qdclip/ClipFile.h"
#include "qdclip/MemoryStream.h"

namespace {

std::unique_ptr<CClipFile> Open(const std::vector<std::uint8_t>& bytes) {
    return std::unique_ptr<CClipFile>(OpenStreamForReading(new CMemoryStream(bytes.data(), bytes.size()), "mem"));
}

// Reads until the reader stops; returns the bytes and the code that stopped it.
std::vector<std::uint8_t> ReadAll(CClipFile& file, ClipError& stop) {
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    for (int calls = 0; calls < 10000; ++calls) {
        std::uint32_t count = 0, tenths = 0;
        stop = file.ReadFrameTimed(buffer, count, tenths);
        if (stop != CLIPERR_NONE) break;
        out.insert(out.end(), buffer, buffer + count);
    }
    return out;
}

} // namespace

TEST(ShortData, AVersion3FileHandsOutOnlyTheBytesItHolds) {
    V3Fields fields;
    fields.dataLength = 5000;
    const std::vector<std::uint8_t> data = CountingBytes(3000); // one whole block and a short one
    auto file = Open(V3File(fields, data));
    ASSERT_TRUE(file);
    ClipError stop = 0;
    EXPECT_EQ(ReadAll(*file, stop), data);
    EXPECT_EQ(stop, CLIPERR_END);
}

TEST(ShortData, AnInterleavedFileEndsAtItsLastWholeBlock) {
    V4Fields fields;
    fields.dataLength = 3 * 2736;
    std::vector<std::uint8_t> data = CountingBytes(2736 + 1000); // a whole block and part of one
    auto file = Open(V4File(fields, data));
    ASSERT_TRUE(file);
    ClipError stop = 0;
    const std::vector<std::uint8_t> got = ReadAll(*file, stop);
    EXPECT_EQ(got.size(), 2736u);
    EXPECT_EQ(stop, CLIPERR_END);
}

TEST(ShortData, AVersion4FileCutInsideItsFirstUnitEndsAtOnce) {
    V4Fields fields;
    fields.interleaved = 0;
    fields.dataLength = 5000;
    ByteBuilder b;
    b.Raw(Preamble()).Raw(".qd4").U32(0).Raw(V4Header(fields));
    auto file = Open(b.Get()); // no data at all
    ASSERT_TRUE(file);
    ClipError stop = 0;
    EXPECT_TRUE(ReadAll(*file, stop).empty());
    EXPECT_EQ(stop, CLIPERR_END);
}
