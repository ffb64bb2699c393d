// Whole runs from live input through the engine: the recorder started with the view as the notified window,
// every recorded buffer coded into the file, and the file's audio following what was recorded.
#include <filesystem>

#include "LiveFixture.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "plat/fake_wave.h"
#include "plat/message_queue.h"
#include "player/DispatchPendingMessages.h"
#include "sources/FileExistsDlg.h"

namespace {

class LiveRun : public LiveTest {
protected:
    LiveRun() {
        m_view->settings = {plat::FALSE, plat::TRUE, "", File("live.qd"), "", 0, "", "8000"};
        m_view->openLive = [this] {
            // The view's live mode: a source that failed has shown why and goes at once.
            auto live = std::make_unique<CLiveInput>(8000, 16, m_view.get());
            if (live->GetState() == CAudioFile::kReported) return plat::FALSE;
            m_view->source = std::move(live);
            return plat::TRUE;
        };
    }
    // The device records n buffers and the run codes them: once every one is given back, only the three at
    // the device are busy.
    bool RecordAndCode(int n) {
        Record(n);
        auto* live = dynamic_cast<CLiveInput*>(m_view->source.get());
        return live != nullptr && DispatchUntil([live] {
                   std::string text;
                   live->FormatBuffersInUse(text);
                   return text == "  5%";
               });
    }
};

TEST_F(LiveRun, RecordedBuffersEndInAFileThatFollowsTheSignal) {
    constexpr int kBuffers = 8; // half a second each
    ASSERT_TRUE(RunUntil([] { return true; }));
    ASSERT_TRUE(m_view->engine.IsEncoding());
    ASSERT_TRUE(RecordAndCode(kBuffers));
    ASSERT_TRUE(m_view->engine.IsEncoding());
    m_frame.OnStopEncoding();
    ASSERT_TRUE(FinishRun());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);

    const ClipContents clip = ReadClip(File("live.qd"));
    ASSERT_TRUE(clip.opened);
    // 25 frames of 20 bytes for each buffer of 4000 samples.
    EXPECT_EQ(clip.dataLength, kBuffers * 25u * 20u);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.bits, 16);
    const std::vector<std::int16_t> recorded(m_signal.begin(), m_signal.begin() + kBuffers * 4000);
    const std::vector<std::int16_t> decoded = DecodeAll(*Delivered(), clip.data);
    ASSERT_GE(decoded.size(), recorded.size());
    EXPECT_GT(EnvelopeCorrelation(decoded, recorded, 8000), 0.85);
}

// The plug-in's box says what is missing, the source's that recording did not start; the run ends.
TEST_F(LiveRun, NoCaptureDeviceEndsTheRunWithThePlugInsBoxThenTheStartError) {
    plat::FakeWave().inputDevices = 0;
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{"No wave audio recording devices found.", "Error starting audio data input."}));
    EXPECT_FALSE(m_view->engine.IsEncoding());
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
}

TEST_F(LiveRun, AMissingPlugInEndsTheRunBeforeItStarts) {
    TempDir empty;
    ScopedEnv dir("QD_PLUGIN_DIR", empty.Path());
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not load the DLL necessary for live audio data input."});
    EXPECT_EQ(m_view->source, nullptr);
    EXPECT_FALSE(m_view->engine.IsEncoding());
}

// The recording falls behind: every buffer of the recorder's ring fills while the run takes none, so the next
// one it asks for is refused. The run ends there with its message, not complete. What it coded before is
// finished under the destination's name, over an earlier file as any finished run; a run that coded nothing
// leaves nothing there, and an earlier file as it was.
TEST_F(LiveRun, ARecordingThatFallsBehindEndsWithWhatWasRecorded) {
    // The device fills the ring; only its own completions are dispatched, none of the run's steps.
    const auto fillTheRing = [] {
        for (int i = 0; i <= kRecorderSlots; ++i) {
            plat::FakeWave().Record(1);
            plat::MSG msg{};
            while (plat::PeekMessage(&msg, nullptr, plat::MM_WIM_DATA, plat::MM_WIM_DATA, plat::PM_REMOVE)) {
                plat::DispatchMessage(&msg);
            }
        }
    };
    // The earlier file is to be replaced, as the file-exists question's OK says.
    SetFileExistsPresenter([](CFileExistsDlg&) { return plat::IDOK; });
    const struct {
        const char* what;
        int buffersCoded;
        bool earlier;
    } cases[] = {
        {"at the first buffer", 0, false},
        {"at the first buffer, earlier file", 0, true},
        {"after two buffers", 2, false},
        {"after two buffers, earlier file", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBoxes();
        std::filesystem::remove(File("live.qd"));
        std::vector<std::uint8_t> before;
        if (c.earlier) {
            WriteClip(File("live.qd"), {"Old", "", ""}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
            before = m_dir.Read("live.qd");
        }
        ASSERT_TRUE(RunUntil([] { return true; }));
        ASSERT_TRUE(m_view->engine.IsEncoding());
        ASSERT_TRUE(RecordAndCode(c.buffersCoded));
        fillTheRing();
        ASSERT_TRUE(FinishRun()) << "the run goes on";
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        EXPECT_TRUE(m_view->engine.IsTerminated()) << "a batch run would end complete";
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Can not support Live Stream in real-time on this machine."});
        if (c.buffersCoded == 0) {
            EXPECT_EQ(m_dir.List(), c.earlier ? std::vector<std::string>{"live.qd"} : std::vector<std::string>{});
            if (c.earlier) {
                EXPECT_TRUE(m_dir.Read("live.qd") == before) << "the earlier file was replaced";
            }
        } else {
            EXPECT_EQ(m_dir.List(), std::vector<std::string>{"live.qd"});
            const ClipContents clip = ReadClip(File("live.qd"));
            ASSERT_TRUE(clip.opened);
            const std::vector<std::int16_t> recorded(m_signal.begin(), m_signal.begin() + c.buffersCoded * 4000);
            EXPECT_EQ(clip.dataLength, clip.data.size());
            EXPECT_TRUE(clip.data == EncodeAll(*m_view->codec, recorded, 8000))
                << clip.data.size() << " bytes are not the recording coded";
        }
        m_view->source.reset();
    }
}

} // namespace
