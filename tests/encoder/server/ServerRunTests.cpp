// Whole runs into the server stream: the header and blocks arrive in order and decode, the header's
// interleaving matches the data, failures while sending end the run with their message, a busy server gets
// the block again, a vanishing server is reported, and the end of the run waits for the queue.
#include <gtest/gtest.h>

#include <memory>

#include "RunFiles.h"
#include "ServerFixture.h"
#include "core/StringIds.h"
#include "qdclip/ByteStream.h"
#include "qdclip/ClipFile.h"

namespace {

struct StreamHeader {
    std::unique_ptr<CClipFile> file;
    std::string tag;
};

// The received header read back as the start of a compressed file.
StreamHeader ReadHeader(const LoopbackRecord& r) {
    StreamHeader h;
    h.file.reset(OpenStreamForReading(new CMemoryStream(r.header.data(), r.header.size()), "stream"));
    if (h.file) {
        char text[64] = {};
        h.file->GetStreamTag(text, sizeof text);
        h.tag = text;
    }
    return h;
}

std::uint32_t Le32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes.size() < offset + 4 ? 0 : qdcon::LoadLe32(bytes.data() + offset);
}

using ServerRun = ServerTest;

TEST_F(ServerRun, AWholeRunsHeaderAndBlocksArriveInOrderAndDecode) {
    const auto samples = BuzzSignal(8000 * 3, 8000);
    CLoopbackServer server;
    UseServer(server, Write("in.wav", Wave16(samples, 8000)));
    // Flavor 1 is never interleaved, whatever error correction says.
    m_frame.errorCorrection = plat::TRUE;
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(m_view->destination, nullptr);
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    EXPECT_TRUE(r.bye);
    EXPECT_EQ(r.streamName, "talk");

    ASSERT_EQ(r.headerBlock.size(), 18u);
    EXPECT_EQ(Le32At(r.headerBlock, 0), 0x2E7164FDu);
    EXPECT_EQ(Le32At(r.headerBlock, 8), 60000u);
    const StreamHeader h = ReadHeader(r);
    ASSERT_TRUE(h.file);
    EXPECT_EQ(h.file->GetVersion(), 3);
    std::uint16_t flavor = 0;
    char id[8] = {};
    h.file->GetCodec(flavor, id);
    EXPECT_EQ(std::string(id), "lpcJ");
    EXPECT_EQ(h.tag, "LIVE");
    EXPECT_EQ(h.file->GetStreamType(), 2);
    EXPECT_EQ(h.file->GetDataLength(), 0u);
    EXPECT_EQ(Le32At(r.headerBlock, 12), h.file->GetUnitBytes());
    std::uint16_t units = 0, unitBytes = 0;
    std::uint8_t interleaved = 9;
    h.file->GetInterleaveParams(units, unitBytes, interleaved);
    EXPECT_EQ(interleaved, 0);

    const auto data = r.Data();
    EXPECT_TRUE(data == EncodeAll(*Delivered(), samples, 8000));
    EXPECT_GT(EnvelopeCorrelation(DecodeAll(*Delivered(), data), samples, 8000), 0.9);
}

struct ArrangementCase {
    const char* codec;
    bool errorCorrection;
    std::uint8_t interleaved;
};

TEST_F(ServerRun, TheHeaderNamesTheArrangementTheBlocksAreSentIn) {
    const auto samples = FrameSteps(100);
    const std::string source = Write("steps.wav", Wave16(samples, 8000));
    for (const ArrangementCase c :
         {ArrangementCase{"28_8", true, 1}, ArrangementCase{"28_8", false, 0}, ArrangementCase{"36_6", true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.codec << " " << c.errorCorrection);
        m_frame.errorCorrection = c.errorCorrection ? plat::TRUE : plat::FALSE;
        m_view->codec = Codec(c.codec);
        CLoopbackServer server;
        UseServer(server, source);
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        ASSERT_TRUE(server.WaitClosed());
        const LoopbackRecord r = server.Record();
        const StreamHeader h = ReadHeader(r);
        ASSERT_TRUE(h.file);
        EXPECT_EQ(h.file->GetVersion(), 4);
        std::uint16_t units = 0, unitBytes = 0;
        std::uint8_t interleaved = 9;
        h.file->GetInterleaveParams(units, unitBytes, interleaved);
        EXPECT_EQ(interleaved, c.interleaved);
        EXPECT_EQ(Le32At(r.headerBlock, 12), unitBytes);
        const auto data = r.Data();
        if (c.interleaved) {
            // Whole groups of the "Int4" interleaver, the last completed with coded silence.
            EXPECT_EQ(units * unitBytes, 2736);
            EXPECT_EQ(data.size(), 2u * 2736u);
            for (const auto& block : r.blocks) EXPECT_EQ(block.size(), 2736u);
        } else {
            EXPECT_TRUE(data == EncodeAll(*m_view->codec, samples, 8000));
        }
    }
}

struct SendFailure {
    const char* when;
    LoopbackScript script;
    const char* text;
};

TEST_F(ServerRun, AFailureWhileSendingEndsTheRunWithItsMessage) {
    const std::string source = Write("in.wav", Wave16(FrameSteps(500), 8000));
    m_view->codec = Codec("28_8");
    const SendFailure cases[] = {
        {"header refused", {.refuseHeader = 23}, "Invalid Stream Name."},
        {"lost while sending",
         {.refuseAfterData = 2, .refuseDataStatus = 19},
         "Error occured while trying to reconect."},
        {"host while sending", {.refuseAfterData = 2, .refuseDataStatus = 22}, "Unable to locate host ."},
        {"a status the library does not know",
         {.refuseAfterData = 2, .refuseDataStatus = 99},
         "Error occured while trying to reconect."},
        {"server vanishes", {.vanishAfterData = 3}, "Error occured while trying to reconect."},
    };
    for (const SendFailure& c : cases) {
        SCOPED_TRACE(c.when);
        ClearBoxes();
        CLoopbackServer server(c.script);
        UseServer(server, source);
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.text});
        EXPECT_EQ(m_view->destination, nullptr);
    }
}

TEST_F(ServerRun, ABusyServerGetsTheSameBlockAgain) {
    // The test codec codes each frame alone, so a block coded again is the same block.
    const auto samples = FrameSteps(200);
    m_view->codec = Codec("28_8");
    CLoopbackServer server({.busyMs = 150});
    UseServer(server, Write("in.wav", Wave16(samples, 8000)));
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(Shown(IDS_STATUS_SENDING));
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_TRUE(server.Record().Data() == EncodeAll(*m_view->codec, samples, 8000));
}

TEST_F(ServerRun, TheEndOfTheRunWaitsUntilTheQueueHasGone) {
    // 25 seconds of 38-byte frames: more than the sockets hold while the server reads nothing, less than
    // the 64-kilobyte queue.
    const auto samples = FrameSteps(1250);
    m_view->codec = Codec("28_8");
    CLoopbackServer server({.holdAfterHeader = true, .receiveBuffer = 4096});
    UseServer(server, Write("in.wav", Wave16(samples, 8000)));
    m_frame.onStopTimeoutCheck = [&] { server.Release(); };
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(Shown(IDS_STATUS_SENDING));
    EXPECT_GT(m_frame.stopTimeoutChecks, 0);
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    EXPECT_TRUE(r.bye);
    EXPECT_TRUE(r.Data() == EncodeAll(*m_view->codec, samples, 8000));
}

} // namespace
