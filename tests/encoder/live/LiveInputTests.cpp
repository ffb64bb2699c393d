// The live input source over the capture plug-in: loading it and setting the format, the recording block
// for each rate, buffers handed out one at a time (8-bit input widened), the busy text, and the recorder
// going with the source.
#include <algorithm>

#include "LiveFixture.h"
#include "ScopedEnv.h"
#include "plat/fake_wave.h"
#include "plat/global_memory.h"
#include "plat/window.h"

namespace {

constexpr char kNoLibrary[] = "Could not load the DLL necessary for live audio data input.";

TEST_F(LiveTest, TheSourceIsReadyOnlyWithThePlugInAndAFormatItTakes) {
    struct Case {
        const char* name;
        bool pluginMissing;
        int bits;
        std::int32_t state;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"ready", false, 16, CAudioFile::kPcm, {}},
        {"8-bit", false, 8, CAudioFile::kPcm, {}},
        {"no plug-in", true, 16, CAudioFile::kReported, {kNoLibrary}},
        {"12-bit",
         false,
         12,
         CAudioFile::kReported,
         {"Input audio device does not support\n format chosen for the Live Stream."}},
        {"no bits",
         false,
         0,
         CAudioFile::kReported,
         {"Input audio device does not support\n format chosen for the Live Stream."}},
    };
    TempDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        std::unique_ptr<ScopedEnv> dir;
        if (c.pluginMissing) dir = std::make_unique<ScopedEnv>("QD_PLUGIN_DIR", empty.Path());
        auto live = Make(8000, c.bits);
        EXPECT_EQ(live->GetState(), c.state);
        EXPECT_EQ(ShownTexts(), c.boxes);
        EXPECT_EQ(live->GetSampleRate(), 8000u);
        EXPECT_EQ(live->GetChannels(), 1);
    }
}

TEST_F(LiveTest, TheRecordingBlockIsHalfASecondInWholeCodecBlocks) {
    struct Case {
        const char* variant; // null: the 320-byte test codec of the host
        const char* fileName;
        int rate;
        int bits;
        std::uint32_t block;
    };
    const Case cases[] = {
        {nullptr, nullptr, 8000, 16, 8000},
        {nullptr, nullptr, 11025, 16, 11200},
        {nullptr, nullptr, 22050, 16, 22400},
        {nullptr, nullptr, 44100, 16, 44800},
        {nullptr, nullptr, 8000, 8, 4160},
        {"codec_frames_3840", "qd32w384.so", 8000, 16, 11520},
        {"codec_frames_9000", "qd32w900.so", 8000, 16, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.variant ? c.variant : "qd3228_8") << " " << c.rate << " Hz, " << c.bits);
        std::unique_ptr<CCodecDll> own;
        if (c.variant) {
            own = std::make_unique<CCodecDll>(InstallTestCodec(m_plugins.Path(), c.variant, c.fileName).c_str());
            m_view->codec = own.get();
        } else {
            m_view->codec = Codec("28_8");
        }
        auto live = Make(c.rate, c.bits);
        live->Start(plat::FALSE);
        ASSERT_EQ(live->GetState(), CAudioFile::kPcm) << (ShownTexts().empty() ? "" : ShownTexts().back());
        EXPECT_EQ(live->GetBlockBytes(), c.block);
        const plat::WAVEFORMATEX& opened = plat::FakeWave().inputOpens.back().format;
        EXPECT_EQ(opened.nSamplesPerSec, static_cast<plat::DWORD>(c.rate));
        EXPECT_EQ(opened.wBitsPerSample, c.bits);
        EXPECT_EQ(opened.nChannels, 1);
        live.reset();
        m_view->codec->FreeEncoder();
    }
    m_view->codec = nullptr;
}

TEST_F(LiveTest, AStartWithoutABoundEncoderOrWithAFailingDeviceEndsTheSource) {
    auto live = Make();
    Delivered()->FreeEncoder();
    live->Start(plat::FALSE);
    EXPECT_EQ(live->GetState(), CAudioFile::kReported);
    EXPECT_TRUE(ShownTexts().empty());

    // The plug-in's box says why, the source's that the start failed.
    live = Make();
    plat::FakeWave().inputDevices = 0;
    live->Start(plat::FALSE);
    EXPECT_EQ(live->GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{"No wave audio recording devices found.", "Error starting audio data input."}));
    plat::FakeWave().inputDevices = 1;

    // A start that fails before the plug-in's own steps run (its notifier class is gone): the source's box alone.
    ClearBoxes();
    live = Make();
    plat::UnregisterClass("TLWaveRecorderClass", nullptr);
    live->Start(plat::FALSE);
    EXPECT_EQ(live->GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Error starting audio data input."});

    // Loaded afresh, the plug-in registers its class again.
    ClearBoxes();
    live.reset();
    live = Make();
    live->Start(plat::FALSE);
    EXPECT_EQ(live->GetState(), CAudioFile::kPcm);
    EXPECT_TRUE(ShownTexts().empty());
    live->DestroyRecorder();
}

// All nine functions are bound, the three with C++ names by those names.
TEST_F(LiveTest, EveryExportOfThePlugInIsBound) {
    auto live = Make();
    const CLiveInput::PluginFunctions& f = live->GetPluginFunctions();
    EXPECT_TRUE(f.startRecording && f.stopRecording && f.destroyRecorder && f.setWaveFormat && f.getRecordedData &&
                f.getBusyBuffersRatio);
    ASSERT_TRUE(f.getPosition && f.pauseRecording && f.exitProcedure);
    EXPECT_EQ(f.exitProcedure(7), 1);
    live->Start(plat::FALSE);
    Record(2);
    // 16000 bytes at 16000 bytes a second.
    EXPECT_EQ(f.getPosition(), 1000u);
    EXPECT_EQ(f.pauseRecording(), 1);
    EXPECT_EQ(f.pauseRecording(), 0);
    live->DestroyRecorder();
}

TEST_F(LiveTest, BuffersAreHandedOutOneAtATimeInPlace) {
    auto live = Make();
    std::int16_t* samples = nullptr;
    EXPECT_EQ(live->GetData(&samples), 0);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Error reading audio data from the Live Stream."});
    ClearBoxes();

    live->Start(plat::FALSE);
    ASSERT_EQ(live->GetBlockBytes(), 8000u);
    // Nothing recorded yet.
    samples = reinterpret_cast<std::int16_t*>(1);
    EXPECT_EQ(live->GetData(&samples), 0);
    EXPECT_EQ(samples, nullptr);
    EXPECT_TRUE(live->IsAtEnd());

    Record(2);
    ASSERT_EQ(live->GetData(&samples), 4000);
    EXPECT_TRUE(std::equal(samples, samples + 4000, m_signal.begin()));
    // The buffer held is not released yet: no second one.
    std::int16_t* second = nullptr;
    EXPECT_EQ(live->GetData(&second), 0);
    EXPECT_TRUE(live->IsAtEnd());
    live->ReleaseBuffer();
    ASSERT_EQ(live->GetData(&second), 4000);
    EXPECT_TRUE(std::equal(second, second + 4000, m_signal.begin() + 4000));
    live->ReleaseBuffer();

    // A buffer that came back part-filled: what was recorded, in whole codec blocks of silence after it.
    Record(1, 1000);
    ASSERT_EQ(live->GetData(&samples), 640);
    EXPECT_TRUE(std::equal(samples, samples + 500, m_signal.begin() + 8000));
    EXPECT_TRUE(std::all_of(samples + 500, samples + 640, [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(ShownTexts().empty());
    live->ReleaseBuffer();
    live->DestroyRecorder();
}

TEST_F(LiveTest, EightBitInputIsWidenedIntoTheUnitBuffer) {
    plat::FakeWave().recordSource = [](plat::BYTE* data, plat::DWORD bytes, std::uint64_t) {
        const plat::BYTE pattern[] = {0, 128, 255, 129};
        for (plat::DWORD i = 0; i < bytes; ++i) data[i] = pattern[i % 4];
    };
    auto live = Make(8000, 8);
    live->Start(plat::FALSE);
    Record(1);
    std::int16_t* samples = nullptr;
    ASSERT_EQ(live->GetData(&samples), 4160);
    EXPECT_EQ(samples[0], -32768);
    EXPECT_EQ(samples[1], 0);
    EXPECT_EQ(samples[2], 32512);
    EXPECT_EQ(samples[3], 256);
    live->ReleaseBuffer();
    live->DestroyRecorder();
}

TEST_F(LiveTest, TheBusyTextIsTheRingsFillInThreeColumns) {
    auto live = Make();
    live->Start(plat::FALSE);
    std::string text;
    live->FormatBuffersInUse(text);
    EXPECT_EQ(text, "  5%");
    Record(29);
    live->FormatBuffersInUse(text);
    EXPECT_EQ(text, " 50%");
    // 61 buffers waiting: the ring overran.
    Record(32);
    live->FormatBuffersInUse(text);
    EXPECT_EQ(text, "100%");
    std::int16_t* samples = nullptr;
    EXPECT_EQ(live->GetData(&samples), 0);
    EXPECT_TRUE(live->IsAtEnd());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Can not support Live Stream in real-time on this machine."});
}

TEST_F(LiveTest, TheRecorderGoesWithTheSourceAndTheNextSourceLoadsItAfresh) {
    auto live = Make();
    live->Start(plat::FALSE);
    Record(2);
    std::int16_t* samples = nullptr;
    ASSERT_EQ(live->GetData(&samples), 4000);
    // The held buffer dies with the recorder; giving it back afterwards touches nothing.
    live->DestroyRecorder();
    EXPECT_EQ(plat::GlobalBlocksHeld(), m_baseline);
    live->ReleaseBuffer();
    EXPECT_EQ(live->GetData(&samples), 0);

    live = Make();
    live->Start(plat::FALSE);
    Record(1);
    // Deleted while recording: the device is stopped and every buffer freed before the plug-in goes.
    live.reset();
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(plat::GlobalBlocksHeld(), m_baseline);

    live = Make();
    live->Start(plat::FALSE);
    EXPECT_EQ(live->GetState(), CAudioFile::kPcm);
    Record(1);
    ASSERT_EQ(live->GetData(&samples), 4000);
    live->ReleaseBuffer();
    live->DestroyRecorder();
}

} // namespace
