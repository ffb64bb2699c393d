// Runs from live input and into a server stream, through stand-ins of those two objects: recorded buffers
// counted by message and drained at the end, the live header, every block sent once, and the wait for the
// server's queue.
#include <gtest/gtest.h>

#include <deque>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "engine/EngineIds.h"
#include "engine/LiveSource.h"
#include "engine/ServerDestination.h"

namespace {

// Live input at 8000 Hz whose recorded buffers the test hands in.
class FakeLiveInput : public CAudioFile, public CLiveSource {
public:
    explicit FakeLiveInput(CAudioFileOwner* owner) : CAudioFile("", owner, plat::FALSE) {
        m_state = kPcm;
        m_sampleRate = 8000;
        m_bits = 16;
        m_channels = 1;
    }
    int GetData(std::int16_t** samples) override {
        m_endOfData = plat::FALSE;
        *samples = nullptr;
        if (!m_released || buffers.empty()) {
            m_endOfData = plat::TRUE;
            m_cutShort = fallsBehind;
            return 0;
        }
        m_current = buffers.front();
        buffers.pop_front();
        m_released = false;
        *samples = m_current.data();
        return static_cast<int>(m_current.size());
    }
    void ReleaseBuffer() override {
        m_released = true;
        ++released;
    }
    void DestroyRecorder() override { destroyed = true; }
    void FormatBuffersInUse(std::string& text) override { text = " 10%"; }
    int GetMinutesShown() const override { return 1; }
    bool IsCutShort() const override { return m_cutShort; }
    void DrawSignal(signed char* columns, unsigned count, CProgressPanel*, int, plat::BOOL) override {
        std::fill(columns, columns + 2 * count, static_cast<signed char>(0));
        SetProgressRange(static_cast<int>(m_sampleRate) * 2 * 60, static_cast<int>(count));
    }
    void Finish(plat::BOOL) override { stopped = true; }

    std::deque<std::vector<std::int16_t>> buffers;
    // The buffer asked for after the last one cannot be had, as when the recording falls behind.
    bool fallsBehind = false;
    int released = 0;
    bool stopped = false;
    bool destroyed = false;

private:
    std::vector<std::int16_t> m_current;
    bool m_released = true;
    bool m_cutShort = false;
};

// A server stream that keeps what it is sent, sending for a while at the end.
class FakeServerStream : public CAudioFile, public CServerDestination {
public:
    explicit FakeServerStream(CAudioFileOwner* owner) : CAudioFile("", owner, plat::FALSE) {}
    void Start(plat::BOOL) override {
        m_state = kCompressed;
        m_blockIndex = 0;
    }
    void Finish(plat::BOOL) override { finished = true; }
    void WriteHeader(plat::BOOL) override {}
    int Write(const void* buffer, int bytes) override {
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        sent.insert(sent.end(), p, p + bytes);
        ++writes;
        return bytes;
    }
    plat::BOOL IsSending() override { return sendingChecks++ < 3 ? plat::TRUE : plat::FALSE; }
    void Abort() override {}
    void FormatBuffersInUse(std::string& text) override { text = "  1%"; }

    std::vector<std::uint8_t> sent;
    int writes = 0;
    int sendingChecks = 0;
    bool finished = false;
    // Where what was sent and the number of writes go when the object is deleted.
    std::vector<std::uint8_t>* kept = nullptr;
    int* keptWrites = nullptr;
    ~FakeServerStream() override {
        if (kept) *kept = sent;
        if (keptWrites) *keptWrites = writes;
    }
};

class LiveAndServer : public EngineTest {
protected:
    LiveAndServer() { m_view->codec = Codec("28_8"); }
    void Announce(int buffers) {
        for (int i = 0; i < buffers; ++i) plat::SendMessage(m_view->window, WM_RECORDER_BUFFER_READY, 0, 0);
    }
    FakeLiveInput* UseLiveInput(std::size_t buffers) {
        m_view->settings = {plat::FALSE, plat::TRUE, "", File("live.qd"), "", 0, "", "8000"};
        auto* live = new FakeLiveInput(m_view.get());
        for (std::size_t b = 0; b < buffers; ++b) {
            const auto steps = FrameSteps(10 * (b + 1));
            live->buffers.emplace_back(steps.end() - 1600, steps.end());
        }
        m_view->openLive = [this, live] {
            m_view->source.reset(live);
            return plat::TRUE;
        };
        return live;
    }
};

TEST_F(LiveAndServer, LiveBuffersAreCodedUntilTheUserStops) {
    FakeLiveInput* live = UseLiveInput(5);
    ASSERT_TRUE(RunUntil([] { return true; }));
    Announce(5);
    ASSERT_TRUE(DispatchUntil([&] { return live->released == 5; }));
    m_frame.OnStopEncoding();
    ASSERT_TRUE(FinishRun());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(live->stopped);
    EXPECT_TRUE(live->destroyed);
    const auto clip = ReadClip(File("live.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.dataLength, 5u * 10u * 38u);
    // The header of a finished live recording keeps the length the live tag gave it.
    EXPECT_EQ(clip.streamTag, "    ");
}

TEST_F(LiveAndServer, BuffersCountedBeforeTheStopAreStillCoded) {
    FakeLiveInput* live = UseLiveInput(3);
    ASSERT_TRUE(RunUntil([] { return true; }));
    Announce(3);
    m_frame.OnStopEncoding();
    ASSERT_TRUE(FinishRun());
    EXPECT_EQ(live->released, 3);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(ReadClip(File("live.qd")).dataLength, 3u * 10u * 38u);
    EXPECT_FALSE(m_frame.stopRequested);
}

// The last buffer announced is the one the recording could not hand out: no buffer is left waiting, and
// still the run did not complete. What was coded before is kept.
TEST_F(LiveAndServer, ARecordingCutShortKeepsWhatWasCodedAndEndsNotComplete) {
    FakeLiveInput* live = UseLiveInput(2);
    live->fallsBehind = true;
    ASSERT_TRUE(RunUntil([] { return true; }));
    Announce(3);
    ASSERT_TRUE(FinishRun());
    EXPECT_EQ(live->released, 2);
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_TRUE(m_view->engine.IsTerminated());
    EXPECT_EQ(ReadClip(File("live.qd")).dataLength, 2u * 10u * 38u);
}

TEST_F(LiveAndServer, AServerStreamGetsEveryBlockOnceAndIsWaitedFor) {
    const auto samples = FrameSteps(30);
    m_view->settings = {plat::TRUE, plat::FALSE, Write("in.wav", Wave16(samples, 8000)), "", "host", 4000, "talk", ""};
    std::vector<std::uint8_t> sent;
    int writes = 0;
    m_view->openServer = [&] {
        auto* server = new FakeServerStream(m_view.get());
        server->kept = &sent;
        server->keptWrites = &writes;
        m_view->destination.reset(server);
        return plat::TRUE;
    };
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    const auto& texts = m_frame.statusTexts;
    // Shown while the end of the run waits for the stream's queue.
    EXPECT_NE(std::find(texts.begin(), texts.end(), IDS_STATUS_SENDING), texts.end());
    // The stream is deleted at the end of its run; it had every frame once, in order, one block a write.
    EXPECT_EQ(m_view->destination, nullptr);
    EXPECT_TRUE(sent == EncodeAll(*m_view->codec, samples, 8000));
    EXPECT_EQ(writes, 30);
}

} // namespace
