// Playback while encoding, on the fake wave device: the source or the decoded output at its own rate, the
// pacing to the playback clock, a device that fails, a stop, and the timer's guard against nesting.
#include <gtest/gtest.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/fake_wave.h"
#include "qdclip/ResampleFrom8k.h"

namespace {

class Playback : public EngineTest {
protected:
    Playback() {
        ResetResampleHistory();
        plat::FakeWave().outputTiming = plat::FakeTiming::Immediate;
        m_window.Create(nullptr, nullptr);
        m_player = std::make_unique<CWavePlayer>(&m_window);
        m_view->player = m_player.get();
        m_view->playWhileEncoding = plat::TRUE;
        m_view->codec = Codec("28_8");
    }
    ~Playback() override {
        m_view->player = nullptr;
        m_player.reset();
        m_window.Destroy();
    }
    std::vector<std::uint8_t> Played() const {
        std::vector<std::uint8_t> all;
        for (const auto& session : plat::FakeWave().outputSessions) {
            all.insert(all.end(), session.played.begin(), session.played.end());
        }
        return all;
    }

    CInternalWindow m_window;
    std::unique_ptr<CWavePlayer> m_player;
};

TEST_F(Playback, TheSourceIsPlayedAtItsOwnRate) {
    const auto samples = BuzzSignal(22050 / 2, 22050);
    m_view->SetFiles(Write("in.wav", Wave16(samples, 22050)), File("out.qd"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    ASSERT_EQ(plat::FakeWave().outputSessions.size(), 1u);
    EXPECT_EQ(plat::FakeWave().outputSessions[0].format.nSamplesPerSec, 22050u);
    // Every sample once, in order, the staged tail included; the device closed at the end.
    EXPECT_TRUE(Played() == Pcm16(samples));
    EXPECT_FALSE(m_player->IsOpen());
}

TEST_F(Playback, FilteredPlaybackPlaysTheDecodedOutput) {
    const auto steps = FrameSteps(25);
    m_view->playbackFilter = 2;
    m_view->SetFiles(Write("in.wav", Wave16(steps, 8000)), File("out.qd"));
    ASSERT_TRUE(Run());
    ASSERT_EQ(plat::FakeWave().outputSessions.size(), 1u);
    EXPECT_EQ(plat::FakeWave().outputSessions[0].format.nSamplesPerSec, 8000u);
    EXPECT_TRUE(Played() == Pcm16(steps));
}

TEST_F(Playback, EncodingKeepsWithinTheLeadOfThePlaybackClock) {
    m_view->SetFiles(Write("in.wav", Wave16(BuzzSignal(8000, 8000), 8000)), File("out.qd"));
    // The clock starts before the run does, so that a slow start can only make the lead look smaller.
    const plat::DWORD start = plat::GetTickCount();
    long lead = 0;
    int looks = 0;
    m_frame.onPump = [&] { // after every chunk given to the player
        if (!m_view->source || !m_view->engine.IsEncoding()) return;
        const long elapsed = static_cast<long>(plat::GetTickCount() - start);
        lead = std::max(lead, static_cast<long>(m_view->source->GetPositionMs()) - elapsed);
        ++looks;
    };
    ASSERT_TRUE(Run());
    EXPECT_GT(looks, 10);
    // 100 ms ahead at most, plus the block that crosses it and a little for the clocks.
    EXPECT_LE(lead, 100 + 20 + 40);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
}

TEST_F(Playback, ChangingTheFilterStartsThePlayerAgainAtTheOtherRate) {
    m_view->SetFiles(Write("in.wav", Wave16(BuzzSignal(22050, 22050), 22050)), File("out.qd"));
    ASSERT_TRUE(RunUntil([&] { return m_view->source->GetPositionMs() > 300; }));
    m_view->playbackFilter = 2;
    ASSERT_TRUE(FinishRun());
    const auto& sessions = plat::FakeWave().outputSessions;
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].format.nSamplesPerSec, 22050u);
    EXPECT_EQ(sessions[1].format.nSamplesPerSec, 8000u);
}

TEST_F(Playback, AStopDropsTheStagedTail) {
    m_view->SetFiles(Write("in.wav", Wave16(BuzzSignal(8000 * 3, 8000), 8000)), File("out.qd"));
    ASSERT_TRUE(RunUntil([&] { return m_view->source->GetPositionMs() > 500; }));
    m_frame.OnStopEncoding();
    ASSERT_TRUE(FinishRun());
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    const auto played = Played();
    EXPECT_GT(played.size(), 0u);
    EXPECT_EQ(played.size() % CWavePlayer::kBlockSize, 0u);
    EXPECT_FALSE(m_player->IsOpen());
}

TEST_F(Playback, ADeviceThatRefusesBlocksSwitchesPlayOffOnce) {
    plat::FakeWave().FailAlways(plat::WaveCall::OutWrite, plat::MMSYSERR_NOMEM);
    m_view->SetFiles(Write("in.wav", Wave16(FrameSteps(100), 8000)), File("out.qd"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{LoadString(IDS_NO_AUDIO_DEVICE)});
    EXPECT_FALSE(m_view->playWhileEncoding);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, 100u * 38u);
}

// Blocks that never come back: the player gives up after its stall time-out instead of the run offering
// the same chunk for ever.
TEST_F(Playback, ADeviceThatNeverReturnsBlocksIsGivenUp) {
    plat::FakeWave().outputTiming = plat::FakeTiming::Manual;
    m_player->SetStallTimeout(200);
    // More than the 30 blocks hold: 1.4 s of 44100 Hz fill them.
    m_view->SetFiles(Write("in.wav", Wave16(BuzzSignal(44100 * 2, 44100), 44100)), File("out.qd"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{LoadString(IDS_NO_AUDIO_DEVICE)});
    EXPECT_FALSE(m_view->playWhileEncoding);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(Played().size(), static_cast<std::size_t>(CWavePlayer::kBlockCount * CWavePlayer::kBlockSize));
}

TEST_F(Playback, ATimerMessageDuringAStepDoesNothing) {
    m_view->SetFiles(Write("in.wav", Wave16(BuzzSignal(8000, 8000), 8000)), File("out.qd"));
    int nested = 0;
    bool moved = false;
    m_frame.onPump = [&] {
        if (!m_view->source || !m_view->engine.IsEncoding()) return;
        ++nested;
        const std::int32_t before = m_view->source->GetPosition();
        EncodingTimerProc(m_view->window, plat::WM_TIMER, 139, 0);
        moved = moved || m_view->source->GetPosition() != before;
    };
    ASSERT_TRUE(Run());
    EXPECT_GT(nested, 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
}

} // namespace
