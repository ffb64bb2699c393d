// A second of recording on ALSA's null device, which needs no sound card.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "RecorderFixture.h"
#include "ScopedEnv.h"

namespace {

bool NullCaptureAvailable() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "null", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "capture_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

class AlsaCapture : public RecorderTest {
protected:
    void SetUp() override {
        if (!NullCaptureAvailable()) GTEST_SKIP() << "no ALSA configuration with a null device";
        App();
        plat::SelectWaveBackend(plat::WaveBackendKind::Alsa);
    }
    ScopedEnv device{"QD_ALSA_DEVICE", "null"};
};

TEST_F(AlsaCapture, RecordsASecondOnTheNullDevice) {
    // Tenth-second buffers at 8000 Hz, 16 bits. The null device records silence as fast as it is read, so
    // the ring may well overrun: what counts is that buffers come back whole and everything goes at the end.
    ASSERT_TRUE(Start(1600)) << (Boxes().empty() ? "" : Boxes().front());
    const plat::DWORD start = plat::GetTickCount();
    while (plat::GetTickCount() - start < 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        Pump();
    }
    EXPECT_GE(notices, 1);
    EXPECT_EQ(R().ring[0].state, RECSLOT_FILLED);
    EXPECT_EQ(R().ring[0].bytes, 1600u);
    qdStopRecording();
    qdDestroyRecorder();
    EXPECT_EQ(plat::GlobalBlocksHeld(), baseline);
    EXPECT_TRUE(Boxes().empty());
}

} // namespace
