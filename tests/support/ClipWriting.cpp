#include "ClipWriting.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "qdclip/ClipFile.h"

// Drives a CClipFile through its write calls, stopping at the first failing one: file start, a
// ".qd4" chunk only for version 4 or later, header, seek to data, data in pieces, finish, then the
// byte count.
void WriteWholeClip(CClipFile& file, const std::vector<std::uint8_t>& data, std::size_t piece) {
    const bool chunked = file.GetVersion() >= 4;
    ASSERT_EQ(file.WriteFileStart(), CLIPERR_NONE);
    if (chunked) {
        ASSERT_EQ(file.BeginChunk(kChunkTagQd4), CLIPERR_NONE);
    }
    ASSERT_EQ(file.WriteHeader(), CLIPERR_NONE);
    ASSERT_EQ(file.SeekToDataStart(), CLIPERR_NONE);
    for (std::size_t at = 0; at < data.size(); at += piece) {
        // The last piece is the remainder, shorter than piece when the size is not a multiple of
        // it.
        const auto n = static_cast<std::uint32_t>(std::min(piece, data.size() - at));
        ASSERT_EQ(file.WriteData(data.data() + at, n), static_cast<std::int32_t>(n)) << "at " << at;
    }
    ASSERT_EQ(file.FinishWriting(), CLIPERR_NONE);
    EXPECT_EQ(file.GetBytesWritten(), data.size());
}
