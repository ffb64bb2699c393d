/*
 * Tests the ALSA wave backend through the waveOut and waveIn calls, against ALSA's null device
 * named in the QD_ALSA_DEVICE environment variable. The fixture selects the ALSA backend, creates
 * a logging window to receive completion messages, and selects the default backend again
 * afterwards. Tests write or queue blocks with CALLBACK_WINDOW, then pump both the plat queue and
 * Qt's event loop until the expected number of MM_WOM_DONE or MM_WIM_DATA messages shows up in the
 * window's traffic or a five-second deadline passes.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <QEventLoop>

#include <vector>

#include "ScopedEnv.h"
#include "plat/message_queue.h"
#include "plat/wave.h"
#include "test_app.h"

using namespace plat;
using plat_test::DispatchPending;
using plat_test::LogWindows;

namespace {

// ALSA's "null" device takes every format and needs no sound card.
bool NullDeviceAvailable() {
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking so the check returns at once instead of waiting on a busy device.
    if (snd_pcm_open(&pcm, "null", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    snd_pcm_close(pcm);
    return true;
}

class AlsaWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip from SetUp skips the test body, so tests need no check of their own.
        if (!NullDeviceAvailable()) GTEST_SKIP() << "no ALSA configuration with a null device";
        plat_test::App();
        SelectWaveBackend(WaveBackendKind::Alsa);
        // Clears anything queued by earlier tests before this test's window exists.
        DispatchPending();
        window = windows.Create();
    }
    void TearDown() override { SelectWaveBackend(WaveBackendKind::Default); }

    // Each finished output block posts one MM_WOM_DONE, so this count tells how many blocks the
    // device has returned.
    int Done() {
        int n = 0;
        for (const auto& l : windows.Traffic()) n += l.message == MM_WOM_DONE;
        return n;
    }

    // Members are built before SetUp runs, so the device name is already set when the backend
    // first opens a device.
    ScopedEnv device{"QD_ALSA_DEVICE", "null"};
    LogWindows windows{"AlsaWaveWindow"};
    HWND window = nullptr;
};

TEST_F(AlsaWaveTest, PlaysASecondOnTheNullDevice) {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    // A null handle with WAVE_FORMAT_QUERY only asks whether the format is accepted and opens
    // nothing.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    // One second: three full blocks and a short last one.
    const std::size_t sizes[] = {4096, 4096, 4096, 3712};
    // The four sizes add to 16000 bytes, the format's byte rate.
    std::vector<std::vector<char>> data(std::size(sizes));
    std::vector<WAVEHDR> blocks(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i].assign(sizes[i], 0);
        // dwUser carries the block index; both vectors are sized before any write, so the header
        // and data addresses handed to the device never move.
        blocks[i] = WAVEHDR{data[i].data(), static_cast<DWORD>(data[i].size()), 0, i, 0, 0, nullptr, 0};
        ASSERT_EQ(waveOutPrepareHeader(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    const DWORD start = GetTickCount();
    // The deadline is five times the audio's length; each turn runs the plat queue and then waits
    // up to 20 ms for Qt events so the backend's completions can arrive.
    while (Done() < 4 && GetTickCount() - start < 5000) {
        DispatchPending();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_EQ(Done(), 4);
    std::vector<LPARAM> order;
    for (const auto& l : windows.Traffic()) {
        // lParam of MM_WOM_DONE is the header's address, so this collects the blocks in the order
        // they finished.
        if (l.message == MM_WOM_DONE) order.push_back(l.lParam);
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // order has exactly four entries by the ASSERT above, so indexing it is bounded.
        EXPECT_EQ(order[i], reinterpret_cast<LPARAM>(&blocks[i]));
        EXPECT_EQ(waveOutUnprepareHeader(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(AlsaWaveTest, ResetReturnsEveryQueuedBlock) {
    // At 11025 bytes per second the 30 blocks of 4096 bytes below hold 122880 bytes, over eleven
    // seconds, so the reset comes while nearly all are still queued.
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    std::vector<char> data(30 * 4096, static_cast<char>(0x80));
    std::vector<WAVEHDR> blocks(30);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = WAVEHDR{data.data() + i * 4096, 4096, 0, i, 0, 0, nullptr, 0};
        ASSERT_EQ(waveOutPrepareHeader(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    DispatchPending();
    // No wait loop here: the reset has already posted a message for every block, so one dispatch
    // pass delivers all 30.
    EXPECT_EQ(Done(), 30);
    for (WAVEHDR& h : blocks) EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(AlsaWaveTest, RecordsIntoQueuedBuffers) {
    // The null device also offers exactly one capture device.
    ASSERT_EQ(waveInGetNumDevs(), 1u);
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEIN in = nullptr;
    // WAVE_ALLOWSYNC lets the open succeed even if the device works synchronously.
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0,
                         CALLBACK_WINDOW | WAVE_ALLOWSYNC),
              MMSYSERR_NOERROR);
    // Buffers sit 1601 bytes apart but are given 1600 bytes each, leaving one 'x' between them
    // that recording must not touch; 1600 bytes is 100 ms at 16000 bytes per second.
    std::vector<char> data(3 * 1601, 'x');
    std::vector<WAVEHDR> buffers(3);
    for (std::size_t i = 0; i < buffers.size(); ++i) {
        buffers[i] = WAVEHDR{data.data() + i * 1601, 1600, 0, i, 0, 0, nullptr, 0};
        ASSERT_EQ(waveInPrepareHeader(in, &buffers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &buffers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    auto filled = [&] {
        int n = 0;
        for (const auto& l : windows.Traffic()) n += l.message == MM_WIM_DATA;
        return n;
    };
    const DWORD start = GetTickCount();
    while (filled() < 3 && GetTickCount() - start < 5000) {
        DispatchPending();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    ASSERT_EQ(filled(), 3);
    for (const WAVEHDR& h : buffers) EXPECT_EQ(h.dwBytesRecorded, 1600u);
    EXPECT_EQ(data[1600], 'x'); // nothing beyond a buffer's length
    MMTIME position{TIME_MS, {0}};
    ASSERT_EQ(waveInGetPosition(in, &position, sizeof position), MMSYSERR_NOERROR);
    // Three full buffers of 100 ms each put the position at 300 ms or more.
    EXPECT_GE(position.u.ms, 300u);
    // Reset returns any buffer still held, which must happen before the headers can be unprepared.
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    for (WAVEHDR& h : buffers) EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST_F(AlsaWaveTest, MissingDeviceIsReportedAsSuch) {
    // This override is set before any open in the test, so every call here sees the missing device
    // instead of the fixture's null one.
    ScopedEnv missing("QD_ALSA_DEVICE", "no_such_device");
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    HWAVEOUT out = nullptr;
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(out, nullptr);
    // With no device to open, no capture device is counted either.
    EXPECT_EQ(waveInGetNumDevs(), 0u);
}

} // namespace
