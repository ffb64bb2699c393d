// The one call that finishes a written clip: its steps in their order, the steps a failure leaves out,
// and the failure it returns.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"
#include "qdclip/MemoryStream.h"

namespace {

enum class Refusal {
    kNone,
    kGrowth,      // the disk is full: the file cannot grow beyond what it holds
    kLengthField, // the write of the data-length field fails
    kHeader,      // the write at the start of the header fails
};

// A memory stream whose writes fail, once armed, as the refusal says.
class RefusingStream : public CMemoryStream {
public:
    void Arm(Refusal refusal, std::int64_t lengthField, std::int64_t headerWrite) {
        m_refusal = refusal;
        m_size = static_cast<std::int64_t>(Bytes().size());
        m_lengthField = lengthField;
        m_headerWrite = headerWrite;
    }
    std::int32_t Write(const void* buffer, std::uint32_t count) override {
        const std::int64_t at = Tell();
        const bool refused = (m_refusal == Refusal::kGrowth && at + count > m_size) ||
                             (m_refusal == Refusal::kLengthField && at == m_lengthField) ||
                             (m_refusal == Refusal::kHeader && at == m_headerWrite);
        return refused ? -1 : CMemoryStream::Write(buffer, count);
    }

private:
    Refusal m_refusal = Refusal::kNone;
    std::int64_t m_size = 0;
    std::int64_t m_lengthField = -1;
    std::int64_t m_headerWrite = -1;
};

struct FinishCase {
    const char* name;
    std::uint16_t version;
    bool padded; // the data ends off a 4-byte boundary, so closing the chunk pads it
    Refusal refusal;
    ClipError result;
    bool lengthPatched;
    bool tableWritten;
    bool headerRewritten;
};

void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.name; }

class FinishWriting : public ::testing::TestWithParam<FinishCase> {};

TEST_P(FinishWriting, RunsItsStepsInOrderAndReturnsTheFirstFailure) {
    const FinishCase& c = GetParam();
    std::unique_ptr<CClipFile> file;
    if (c.version == 3) {
        file = std::make_unique<CClipFile3>();
    } else {
        file = std::make_unique<CClipFile4>();
    }
    auto* stream = new RefusingStream;
    file->AttachStream(stream);
    file->SetTitle("Old");
    file->SetCodec(c.version == 3 ? 1 : 2, c.version == 3 ? "lpcJ" : "28_8");
    file->SetBytesPerMinute(60000);
    file->SetBytesPerMinute2(60000);
    file->SetInterleaved(0);
    ASSERT_EQ(file->WriteFileStart(), CLIPERR_NONE);
    if (c.version == 4) {
        ASSERT_EQ(file->BeginChunk(kChunkTagQd4), CLIPERR_NONE);
    }
    ASSERT_EQ(file->WriteHeader(), CLIPERR_NONE);
    ASSERT_EQ(file->SeekToDataStart(), CLIPERR_NONE);
    const std::int64_t dataStart = stream->Tell();
    std::uint32_t bytes = 240 + static_cast<std::uint32_t>((4 - (dataStart + 240) % 4) % 4);
    if (c.padded) ++bytes;
    const std::vector<std::uint8_t> data(bytes, 0x5A);
    ASSERT_EQ(file->WriteData(data.data(), bytes), static_cast<std::int32_t>(bytes));
    // A final field of the same length as the first, so the rewritten header shows in place.
    file->SetTitle("New");
    const std::int64_t headerStart = c.version == 3 ? 0 : 16;
    stream->Arm(c.refusal, c.version == 3 ? 18 : 28, headerStart);

    EXPECT_EQ(file->FinishWriting(), c.result);

    const std::vector<std::uint8_t> written = stream->Bytes();
    file.reset();
    std::unique_ptr<CClipFile> read(OpenStreamForReading(new CMemoryStream(written.data(), written.size()), "mem"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetDataLength(), c.lengthPatched ? bytes : 0u);
    char title[8] = {};
    read->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, c.headerRewritten ? "New" : "Old");
    if (c.version == 4) {
        // The table is found by walking the chunks by their sizes: it shows the chunk was closed too.
        std::uint32_t offset = 8;
        EXPECT_EQ(read->FindChunk(kChunkTagTable, offset) == CLIPERR_NONE, c.tableWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, FinishWriting,
    ::testing::Values(FinishCase{"V3", 3, false, Refusal::kNone, CLIPERR_NONE, true, false, true},
                      FinishCase{"V4", 4, true, Refusal::kNone, CLIPERR_NONE, true, true, true},
                      FinishCase{"V4FullDiskAtThePadding", 4, true, Refusal::kGrowth, CLIPERR_IO, true, false, false},
                      FinishCase{"V4FullDiskAtTheTable", 4, false, Refusal::kGrowth, CLIPERR_IO, true, false, false},
                      FinishCase{"V3LengthRefused", 3, false, Refusal::kLengthField, CLIPERR_IO, false, false, false},
                      FinishCase{"V4LengthRefused", 4, false, Refusal::kLengthField, CLIPERR_IO, false, false, false},
                      FinishCase{"V3HeaderRefused", 3, false, Refusal::kHeader, CLIPERR_IO, true, false, false},
                      FinishCase{"V4HeaderRefused", 4, false, Refusal::kHeader, CLIPERR_IO, true, true, false}),
    [](const auto& paramInfo) { return paramInfo.param.name; });

} // namespace
