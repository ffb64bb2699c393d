// Whole runs into the server stream: the header and blocks arrive in order and decode, the header's
// interleaving matches the data, failures while sending end the run with their message, the server gets
// what a file destination holds, frame for frame, however it answers or pauses, live input loses no block
// to a paused server, a vanishing server is reported, and the end of the run waits for the queue.
#include <gtest/gtest.h>

#include <memory>

#include "RunFiles.h"
#include "ServerFixture.h"
#include "core/StringIds.h"
#include "live/LiveInput.h"
#include "qdclip/ClipFile.h"
#include "qdclip/MemoryStream.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"
#include "settings/Settings.h"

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

// The first of the 20-byte frames in which two streams differ, or their common length.
std::size_t FirstDifferentFrame(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i / 20;
}

// How the stream's connection library answers, and what the server and the outgoing buffer do.
struct DeliveryCase {
    const char* what;
    LoopbackScript script;
    const char* library;
    const char* bufferKilobytes;
};

const DeliveryCase kDeliveries[] = {
    {"a server that takes every block", {}, CServerConnection::kLibraryName, ""},
    {"Send answers 2 to every block", {}, QD_QDCON_SEND_ANSWERS_HELD, ""},
    {"the server pauses before the first block: Send answers 2", {.busyMs = 300}, CServerConnection::kLibraryName, ""},
    // 2 kilobytes hold 81 frames: Send waits for the server to resume.
    {"the server pauses behind a small buffer: Send waits", {.busyMs = 300}, CServerConnection::kLibraryName, "2"},
};

TEST_F(ServerRun, TheServerGetsWhatAFileDestinationHoldsFrameForFrame) {
    // The delivered codec, whose every frame depends on the ones before it.
    const std::string source = Write("in.wav", Wave16(BuzzSignal(8000 * 3, 8000), 8000));
    m_view->SetFiles(source, File("out.qd"));
    ASSERT_TRUE(Run());
    const ClipContents file = ReadClip(File("out.qd"));
    ASSERT_TRUE(file.opened);
    ASSERT_EQ(file.data.size(), 150u * 20u);
    for (const DeliveryCase& c : kDeliveries) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSettings>(CreateSettings())->SetString(Pref::NetOutBufferSize, c.bufferKilobytes);
        m_view->destination.reset();
        m_frame.statusTexts.clear();
        CLoopbackServer server(c.script);
        UseServer(server, source, "sesame", c.library);
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        EXPECT_TRUE(ShownTexts().empty());
        ASSERT_TRUE(server.WaitClosed());
        const LoopbackRecord r = server.Record();
        EXPECT_TRUE(r.bye);
        const auto data = r.Data();
        EXPECT_TRUE(data == file.data) << data.size() << " bytes, the first different frame "
                                       << FirstDifferentFrame(data, file.data);
    }
}

TEST_F(LiveServerTest, LiveInputLosesNoBlockToAServerThatPausesOrAnswers2) {
    constexpr int kBuffers = 8; // half a second each
    const std::vector<std::int16_t> recorded(m_signal.begin(), m_signal.begin() + kBuffers * 4000);
    const std::vector<std::uint8_t> coded = EncodeAll(*Delivered(), recorded, 8000);
    m_view->openLive = [this] {
        auto live = std::make_unique<CLiveInput>(8000, 16, m_view.get());
        if (live->GetState() == CAudioFile::kReported) return plat::FALSE;
        m_view->source = std::move(live);
        return plat::TRUE;
    };
    for (const DeliveryCase& c : kDeliveries) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CSettings>(CreateSettings())->SetString(Pref::NetOutBufferSize, c.bufferKilobytes);
        m_frame.statusTexts.clear();
        m_view->input.samplesAdded = 0;
        CLoopbackServer server(c.script);
        UseServer(server, "", "sesame", c.library);
        ASSERT_TRUE(RunUntil([] { return true; }));
        Record(kBuffers);
        // The user stops once every recorded buffer has been read (and so coded and sent) by the run.
        ASSERT_TRUE(DispatchUntil([this] { return m_view->input.samplesAdded >= kBuffers * 4000u; }));
        m_frame.OnStopEncoding();
        ASSERT_TRUE(FinishRun());
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        EXPECT_TRUE(ShownTexts().empty());
        ASSERT_TRUE(server.WaitClosed());
        const auto data = server.Record().Data();
        EXPECT_TRUE(data == coded) << data.size() << " of " << coded.size() << " bytes, the first different frame "
                                   << FirstDifferentFrame(data, coded);
        m_view->source.reset();
    }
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
