/*
 * Tests how CWavePlayer::Open picks a device format and maps device errors to its result codes.
 * The fake device records every output open attempt with its format and flags. It can also be told
 * to accept only listed formats or to fail chosen calls. Tried reduces those records to bits and
 * rate so each case can compare the order of attempts. Later tests check that Write fails cleanly
 * when opening fails, that Open needs a created window, and when a new source rate takes effect.
 */
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PlayerFixture.h"

using namespace plat;
using player_test::PlayerTest;

namespace {

using BitsRate = std::pair<WORD, DWORD>;

// Lists the bits and rate of each output open attempt, in the order they were made.
std::vector<BitsRate> Tried() {
    std::vector<BitsRate> out;
    for (const FakeOpenAttempt& a : FakeWave().outputOpens)
        out.emplace_back(a.format.wBitsPerSample, a.format.nSamplesPerSec);
    return out;
}

TEST_F(PlayerTest, FallsBackThroughTheFormatsInOrderAndKeepsTheLastTried) {
    struct Case {
        std::string name;
        int sourceRate;
        std::vector<BitsRate> accepted; // empty: every consistent format
        int result;
        std::vector<BitsRate> tried;
    };
    const BitsRate s16k8{16, 8000}, s8k8{8, 8000}, s16k11{16, 11025}, s8k11{8, 11025};
    // For 8 kHz audio the order is 16/8000, 16/8000 again, 8/8000, 16/11025, then 8/11025. For
    // another source rate it is 16 bits at that rate, then 16/8000. When no format is accepted,
    // Open returns 50.
    const Case cases[] = {
        {"takes the first", 8000, {}, 0, {s16k8}},
        {"8 bits at 8000", 8000, {s8k8}, 0, {s16k8, s16k8, s8k8}},
        {"16 bits at 11025", 8000, {s16k11}, 0, {s16k8, s16k8, s8k8, s16k11}},
        {"8 bits at 11025", 8000, {s8k11}, 0, {s16k8, s16k8, s8k8, s16k11, s8k11}},
        {"none taken", 8000, {{16, 48000}}, 50, {s16k8, s16k8, s8k8, s16k11, s8k11}},
        {"source rate refused", 22050, {s16k8}, 0, {{16, 22050}, s16k8}},
        {"source rate taken", 44100, {{16, 44100}}, 0, {{16, 44100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWave().Reset();
        if (!c.accepted.empty()) FakeWave().AcceptOutputOnly(c.accepted);
        CWavePlayer p(&window);
        p.SetSourceRate(c.sourceRate);
        EXPECT_EQ(p.Open(), c.result);
        EXPECT_EQ(p.IsOpen(), c.result == 0 ? TRUE : FALSE);
        EXPECT_EQ(Tried(), c.tried);
        for (const FakeOpenAttempt& a : FakeWave().outputOpens) {
            // Every attempt is mono: block align is bits / 8, and the byte rate is rate × block
            // align. Completions are requested as window messages.
            EXPECT_EQ(a.format.nAvgBytesPerSec, a.format.nSamplesPerSec * a.format.nBlockAlign);
            EXPECT_EQ(a.format.nBlockAlign, a.format.wBitsPerSample / 8);
            EXPECT_EQ(a.flags & CALLBACK_TYPEMASK, CALLBACK_WINDOW);
        }
        // The player keeps the last format it tried, even when that attempt failed.
        EXPECT_EQ(BitsRate(p.GetFormat().GetBits(), p.GetFormat().GetRate()), c.tried.back());
    }
}

TEST_F(PlayerTest, MapsTheDeviceResultsOfOpen) {
    struct Case {
        std::string name;
        std::function<void(FakeWaveDevice&)> setup;
        int result;
    };
    // No device, a bad id, an allocated device, a persistent bad format or a synchronous device
    // all give 50. Out of memory, no driver or a generic error give 2. A single WAVERR_BADFORMAT
    // is overcome by the next attempt and gives 0.
    const Case cases[] = {
        {"no device", [](FakeWaveDevice& f) { f.outputDevices = 0; }, 50},
        {"bad device id", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_BADDEVICEID); }, 50},
        {"allocated", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_ALLOCATED); }, 50},
        {"bad format", [](FakeWaveDevice& f) { f.FailAlways(WaveCall::OutOpen, WAVERR_BADFORMAT); }, 50},
        {"synchronous", [](FakeWaveDevice& f) { f.synchronous = true; }, 50},
        {"no memory", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_NOMEM); }, 2},
        {"no driver", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_NODRIVER); }, 2},
        {"other error", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_ERROR); }, 2},
        {"bad format once", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, WAVERR_BADFORMAT); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWave().Reset();
        c.setup(FakeWave());
        CWavePlayer p(&window);
        EXPECT_EQ(p.Open(), c.result);
    }
}

// Whatever keeps the device from opening, Write reports playback as failed instead of asking for a retry.
TEST_F(PlayerTest, WriteFailsPlaybackWhenTheDeviceCannotOpen) {
    const std::function<void(FakeWaveDevice&)> setups[] = {
        [](FakeWaveDevice& f) { f.outputDevices = 0; },
        [](FakeWaveDevice& f) { f.FailAlways(WaveCall::OutOpen, MMSYSERR_ALLOCATED); },
        [](FakeWaveDevice& f) {
            f.AcceptOutputOnly({{16, 48000}});
        },
        [](FakeWaveDevice& f) { f.FailAlways(WaveCall::OutOpen, MMSYSERR_NOMEM); },
    };
    const auto chunk = player_test::Bytes(player_test::Ramp(2048));
    for (const auto& setup : setups) {
        FakeWave().Reset();
        setup(FakeWave());
        CWavePlayer p(&window);
        // For every setup, Write reports kPlaybackFailed, stages nothing and leaves the player
        // closed.
        EXPECT_EQ(p.Write(chunk.data(), 4096), CWavePlayer::kPlaybackFailed);
        EXPECT_EQ(p.GetStagedBytes(), 0);
        EXPECT_EQ(p.IsOpen(), FALSE);
    }
}

TEST_F(PlayerTest, OpenTwiceKeepsTheDeviceAndCloseDetachesFromTheWindow) {
    ASSERT_EQ(player->Open(), 0);
    // Opening registers the player with its window.
    EXPECT_EQ(window.GetPlayer(), player);
    const HWAVEOUT device = player->GetDevice();
    // A second Open on an open player returns 0 without opening the device again.
    EXPECT_EQ(player->Open(), 0);
    EXPECT_EQ(player->GetDevice(), device);
    EXPECT_EQ(FakeWave().outputOpens.size(), 1u);
    player->Close();
    EXPECT_EQ(player->IsOpen(), FALSE);
    EXPECT_EQ(window.GetPlayer(), nullptr);
    EXPECT_TRUE(Session().closed);
}

TEST_F(PlayerTest, APlayerWithoutAWindowDoesNotOpen) {
    CInternalWindow uncreated;
    CWavePlayer p(&uncreated);
    // Neither an uncreated window nor a null one lets Open reach the device. Both give kNoMemory.
    EXPECT_EQ(p.Open(), CWavePlayer::kNoMemory);
    CWavePlayer none(nullptr);
    EXPECT_EQ(none.Open(), CWavePlayer::kNoMemory);
    EXPECT_TRUE(FakeWave().outputOpens.empty());
}

TEST_F(PlayerTest, TheSourceRateTakesEffectAtTheNextOpen) {
    ASSERT_EQ(player->Open(), 0);
    player->SetSourceRate(22050);
    // The new rate leaves the open session at 8000 Hz. The next Open uses 22050 Hz, which at
    // 16-bit mono is 44100 bytes per second.
    EXPECT_EQ(Session().format.nSamplesPerSec, 8000u);
    player->Close();
    ASSERT_EQ(player->Open(), 0);
    EXPECT_EQ(Session().format.nSamplesPerSec, 22050u);
    EXPECT_EQ(Session().format.nAvgBytesPerSec, 44100u);
    EXPECT_EQ(player->GetSourceRate(), 22050);
}

} // namespace
