// The frame reader: frames split anywhere come out whole and in order, a head that claims too much is a bad
// frame, and it never holds more than one largest frame of bytes not yet taken.
#include <gtest/gtest.h>

#include <vector>

#include "qdcon/Wire.h"

namespace {

TEST(FrameReader, FramesSplitAnywhereComeOutWholeAndInOrder) {
    std::vector<std::uint8_t> bytes;
    const std::vector<std::uint8_t> status{0, 0, 0, 23};
    qdcon::AppendFrame(bytes, qdcon::kWelcome, nullptr, 0);
    qdcon::AppendFrame(bytes, qdcon::kRefuse, status.data(), status.size());
    qdcon::AppendFrame(bytes, qdcon::kReadyFrame, nullptr, 0);
    for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
        SCOPED_TRACE(piece);
        qdcon::CFrameReader reader;
        std::vector<qdcon::Frame> frames;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            ASSERT_EQ(reader.Append(bytes.data() + at, n), n);
            qdcon::Frame frame;
            while (reader.Take(frame) == 1) frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].type, qdcon::kWelcome);
        EXPECT_EQ(frames[1].type, qdcon::kRefuse);
        EXPECT_EQ(frames[1].payload, status);
        EXPECT_EQ(frames[2].type, qdcon::kReadyFrame);
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

TEST(FrameReader, AHeadThatClaimsTooMuchIsABadFrame) {
    const std::uint32_t length = qdcon::kMaxPayload + 1;
    const std::uint8_t head[] = {qdcon::kDataTaken, static_cast<std::uint8_t>(length >> 24),
                                 static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
                                 static_cast<std::uint8_t>(length)};
    qdcon::CFrameReader reader;
    reader.Append(head, sizeof head);
    qdcon::Frame frame;
    EXPECT_EQ(reader.Take(frame), -1);
}

TEST(FrameReader, ItHoldsAtMostOneLargestFrameOfBytesNotYetTaken) {
    // Small frames beyond one largest frame's bytes are left to the caller until frames are taken.
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < 2 * qdcon::kMaxFrame) qdcon::AppendFrame(bytes, qdcon::kReadyFrame, nullptr, 0);
    qdcon::CFrameReader reader;
    EXPECT_EQ(reader.Append(bytes.data(), bytes.size()), qdcon::kMaxFrame);
    EXPECT_EQ(reader.Room(), 0u);
    EXPECT_EQ(reader.Append(bytes.data(), 1), 0u);
    qdcon::Frame frame;
    ASSERT_EQ(reader.Take(frame), 1);
    EXPECT_EQ(reader.Room(), qdcon::kFrameHead);
}

} // namespace
