// The read-ahead stream reads what its inner stream would, wherever the reader seeks.
#include <gtest/gtest.h>

#include "ClipBytes.h"
#include "edit/ReadAheadStream.h"
#include "qdclip/MemoryStream.h"

namespace {

// One step of the walk: a seek by offset from origin, then a read of count bytes, done alike on
// both streams.
struct Step {
    std::int32_t offset;
    std::uint16_t origin;
    std::uint32_t count;
};

TEST(ReadAheadStream, ReadsAsTheInnerStream) {
    // Three whole buffers plus 123 bytes, so reads cross buffer edges and the last buffer is only
    // partly filled.
    const Bytes data = Pattern(3 * CReadAheadStream::kBufferBytes + 123, 4);
    CMemoryStream direct(data.data(), data.size());
    CByteStream* buffered = CReadAheadStream::Wrap(new CMemoryStream(data.data(), data.size()));
    ASSERT_NE(buffered, nullptr);
    const std::int32_t buffer = CReadAheadStream::kBufferBytes;
    // A seek back by 100 lands in bytes already buffered, kBufferBytes - 5 reads across a buffer
    // edge, and 20 before the end reads only 20 of the 100 asked.
    const Step steps[] = {
        {0, QD_SEEK_SET, 10},          {0, QD_SEEK_CUR, 2736},   {-100, QD_SEEK_CUR, 50},
        {buffer - 5, QD_SEEK_SET, 10}, {5, QD_SEEK_SET, 300000}, {0, QD_SEEK_CUR, 131072},
        {-20, QD_SEEK_END, 100},       {0, QD_SEEK_SET, 4},      {12, QD_SEEK_SET, 1},
    };
    for (const Step& s : steps) {
        ASSERT_EQ(buffered->Seek(s.offset, s.origin), direct.Seek(s.offset, s.origin));
        Bytes a(s.count), b(s.count);
        const std::int32_t na = buffered->Read(a.data(), s.count);
        const std::int32_t nb = direct.Read(b.data(), s.count);
        ASSERT_EQ(na, nb) << s.offset;
        // Only the bytes each stream says it read are compared.
        a.resize(static_cast<std::size_t>(na));
        b.resize(static_cast<std::size_t>(nb));
        EXPECT_EQ(a, b) << s.offset;
        EXPECT_EQ(buffered->Tell(), direct.Tell());
    }
    EXPECT_EQ(buffered->Seek(-1, QD_SEEK_SET), CLIPERR_IO);
    delete buffered;
}

} // namespace
