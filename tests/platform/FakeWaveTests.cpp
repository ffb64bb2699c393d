/*
 * Tests the fake wave backend, a scriptable in-process device that records what is played, fails
 * chosen calls on request, completes output blocks by hand, immediately or in real time, and
 * records input from a test-supplied source. FakeWave() hands back the same device on each call,
 * so SetUp resets it after selecting the fake backend, creates a logging window for
 * CALLBACK_WINDOW messages and fills four 1000-byte buffers whose headers carry their index.
 * TearDown drains the queue, selects the default backend and checks that no device was left open.
 * Completions dispatches pending messages and picks the output and input completions out of the
 * window's traffic in arrival order.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cstring>
#include <vector>

#include "plat/fake_wave.h"
#include "plat/message_queue.h"
#include "plat/wave.h"
#include "test_app.h"

using namespace plat;
using plat_test::DispatchPending;
using plat_test::Logged;
using plat_test::LogWindows;

namespace {

// Builds mono PCM with a matching byte rate and alignment: Pcm(16, 8000) gives alignment 2 and
// 16000 bytes per second, Pcm(8, 8000) alignment 1 and 8000.
WAVEFORMATEX Pcm(WORD bits, DWORD rate) {
    const WORD align = static_cast<WORD>(bits / 8);
    return WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate, rate * align, align, bits, 0};
}

class FakeWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat_test::App();
        SelectWaveBackend(WaveBackendKind::Fake);
        // The device's settings, scripted failures and sessions persist across tests unless reset
        // here.
        FakeWave().Reset();
        DispatchPending();
        window = windows.Create();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // Block i is filled with byte i + 1, so played data shows which block it came from: a
            // first byte of 1 and a last byte of 4 in the four-block case.
            buffers[i].assign(1000, static_cast<char>(i + 1));
            blocks[i] = WAVEHDR{buffers[i].data(), 1000, 0, i, 0, 0, nullptr, 0};
        }
    }
    void TearDown() override {
        DispatchPending();
        SelectWaveBackend(WaveBackendKind::Default);
        // Catches a test that returns without closing what it opened.
        EXPECT_EQ(FakeWave().OpenDevices(), 0);
    }
    DWORD_PTR Callback() const { return reinterpret_cast<DWORD_PTR>(window); }
    std::vector<Logged> Completions() {
        // Dispatching first puts messages the fake has posted into the window's log before it is
        // read.
        DispatchPending();
        std::vector<Logged> out;
        for (const Logged& l : windows.Traffic()) {
            if (l.message == MM_WOM_DONE || l.message == MM_WIM_DATA) out.push_back(l);
        }
        return out;
    }

    LogWindows windows{"FakeWaveWindow"};
    HWND window = nullptr;
    std::array<std::vector<char>, 4> buffers;
    std::array<WAVEHDR, 4> blocks;
};

TEST_F(FakeWaveTest, OpenChecksFormatsDevicesAndSynchronousDevices) {
    struct Case {
        const char* name;
        std::function<void(FakeWaveDevice&)> setup;
        WAVEFORMATEX format;
        DWORD flags;
        MMRESULT expected;
    };
    // "inconsistent" is PCM but states 8000 bytes per second where 16-bit mono at 8000 Hz needs
    // 16000, and "not PCM" differs from a valid format only in its tag.
    const Case cases[] = {
        {"taken", [](FakeWaveDevice&) {}, Pcm(16, 8000), CALLBACK_WINDOW, MMSYSERR_NOERROR},
        {"refused rate",
         [](FakeWaveDevice& f) {
             // AcceptOutputOnly takes {bits, rate} pairs; this case differs from the accepted pair
             // only in the rate.
             f.AcceptOutputOnly({{16, 11025}});
         },
         Pcm(16, 8000), CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"refused bits",
         [](FakeWaveDevice& f) {
             // Here the rate matches and only the bits differ, 8 against the accepted 16.
             f.AcceptOutputOnly({{16, 8000}});
         },
         Pcm(8, 8000), CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"inconsistent", [](FakeWaveDevice&) {}, WAVEFORMATEX{1, 1, 8000, 8000, 2, 16, 0}, CALLBACK_WINDOW,
         WAVERR_BADFORMAT},
        {"not PCM", [](FakeWaveDevice&) {}, WAVEFORMATEX{2, 1, 8000, 16000, 2, 16, 0}, CALLBACK_WINDOW,
         WAVERR_BADFORMAT},
        {"no device", [](FakeWaveDevice& f) { f.outputDevices = 0; }, Pcm(16, 8000), CALLBACK_WINDOW,
         MMSYSERR_BADDEVICEID},
        {"busy", [](FakeWaveDevice& f) { f.FailNext(WaveCall::OutOpen, MMSYSERR_ALLOCATED); }, Pcm(16, 8000),
         CALLBACK_WINDOW, MMSYSERR_ALLOCATED},
        {"synchronous", [](FakeWaveDevice& f) { f.synchronous = true; }, Pcm(16, 8000), CALLBACK_WINDOW, WAVERR_SYNC},
        {"synchronous allowed", [](FakeWaveDevice& f) { f.synchronous = true; }, Pcm(16, 8000),
         CALLBACK_WINDOW | WAVE_ALLOWSYNC, MMSYSERR_NOERROR},
        {"bad callback kind", [](FakeWaveDevice&) {}, Pcm(16, 8000), 0x30000, MMSYSERR_INVALFLAG},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh fake state, so one case's setup cannot leak into the next.
        FakeWave().Reset();
        c.setup(FakeWave());
        HWAVEOUT out = nullptr;
        EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &c.format, Callback(), 0, c.flags), c.expected) << c.name;
        // A failed open must leave the handle null; a successful one must set it.
        EXPECT_EQ(out != nullptr, c.expected == MMSYSERR_NOERROR) << c.name;
        if (out) {
            EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
        }
        // A query gives the same answer about the format and opens nothing.
        if (c.expected == WAVERR_BADFORMAT) {
            EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &c.format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT)
                << c.name;
        }
    }
    // All successful opens were closed inside the loop.
    EXPECT_EQ(FakeWave().OpenDevices(), 0);
}

TEST_F(FakeWaveTest, ScriptedFailuresLeaveTheBlockAsItWas) {
    const WAVEFORMATEX format = Pcm(16, 8000);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, Callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    WAVEHDR& h = blocks[0];
    // FailNext fails only the next call of that kind; the header must then stay unprepared, so the
    // write below is refused.
    FakeWave().FailNext(WaveCall::OutPrepare, MMSYSERR_NOMEM);
    EXPECT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOMEM);
    EXPECT_EQ(h.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    FakeWave().FailNext(WaveCall::OutWrite, MMSYSERR_ERROR);
    EXPECT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_ERROR);
    // A write that failed queues nothing.
    EXPECT_EQ(FakeWave().QueuedOutputBlocks(), 0);
    ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
    // While the block is queued, both unprepare and close are refused with WAVERR_STILLPLAYING.
    EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    // Script queues return codes for successive closes: two refusals, after which the close
    // behaves normally, as the three closes below show.
    FakeWave().Script(WaveCall::OutClose, {WAVERR_STILLPLAYING, WAVERR_STILLPLAYING});
    ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    // The third close succeeded, so the handle is no longer valid.
    EXPECT_EQ(waveOutClose(out), MMSYSERR_INVALHANDLE);
    // The session records one write of 1000 bytes; the refused write is not counted.
    EXPECT_EQ(FakeWave().outputSessions.at(0).blocks, std::vector<DWORD>{1000});
}

TEST_F(FakeWaveTest, CompletionsArriveInOrderAndResetReturnsTheRest) {
    struct Case {
        const char* name;
        FakeTiming timing;
        bool postOnReset;
        int completedByHand;
        std::size_t messages;
    };
    // With Manual timing one block is completed by hand and the reset returns the other three;
    // Immediate completes blocks as they are written; without postOnReset only the two completed
    // by hand post messages.
    const Case cases[] = {
        {"manual", FakeTiming::Manual, true, 1, 4},
        {"immediate", FakeTiming::Immediate, true, 0, 4},
        {"reset without messages", FakeTiming::Manual, false, 2, 2},
    };
    for (const Case& c : cases) {
        FakeWave().Reset();
        FakeWave().outputTiming = c.timing;
        FakeWave().postOnReset = c.postOnReset;
        // Each case counts only its own messages.
        windows.log.clear();
        const WAVEFORMATEX format = Pcm(16, 8000);
        HWAVEOUT out = nullptr;
        ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, Callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
        for (WAVEHDR& h : blocks) {
            // Clears the WHDR_DONE left by the previous case so each case starts from unused
            // headers.
            h.dwFlags = 0;
            ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
            ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
        }
        // CompleteOutput returns how many blocks it finished; asking for none in the immediate
        // case gives 0.
        EXPECT_EQ(FakeWave().CompleteOutput(c.completedByHand), c.completedByHand) << c.name;
        ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
        const std::vector<Logged> done = Completions();
        ASSERT_EQ(done.size(), c.messages) << c.name;
        for (std::size_t i = 0; i < done.size(); ++i) {
            EXPECT_EQ(done[i].window, window);
            EXPECT_EQ(done[i].message, MM_WOM_DONE);
            EXPECT_EQ(done[i].wParam, reinterpret_cast<WPARAM>(out));
            // Messages come in write order, each naming the device in wParam and the header in
            // lParam.
            EXPECT_EQ(done[i].lParam, reinterpret_cast<LPARAM>(&blocks[i])) << c.name << i;
        }
        for (WAVEHDR& h : blocks) {
            // Every block ends done and out of the queue, whether it completed or was returned by
            // reset, and whether or not a message was posted.
            EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << c.name;
            ASSERT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
        }
        ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
        const FakeOutputSession& s = FakeWave().outputSessions.at(0);
        EXPECT_TRUE(s.closed);
        // The session's played bytes hold all four blocks, 4000 in all, in write order, including
        // blocks that reset returned.
        ASSERT_EQ(s.played.size(), 4000u);
        EXPECT_EQ(s.played[0], 1);
        EXPECT_EQ(s.played[3999], 4);
    }
}

TEST_F(FakeWaveTest, RealTimeBlocksFinishAfterTheirDuration) {
    FakeWave().outputTiming = FakeTiming::RealTime;
    const WAVEFORMATEX format = Pcm(8, 8000); // 1000 bytes last 125 ms
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &format, Callback(), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
    const DWORD start = GetTickCount(); // before the writes, whose first starts the device's clock
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(waveOutPrepareHeader(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(out, &blocks[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }
    while (Completions().size() < 2 && GetTickCount() - start < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_EQ(Completions().size(), 2u);
    // Two 125 ms blocks played back to back need 250 ms; the bound of 230 leaves slack for tick
    // granularity.
    EXPECT_GE(GetTickCount() - start, 230u);
    for (int i = 0; i < 2; ++i) waveOutUnprepareHeader(out, &blocks[i], sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(FakeWaveTest, InputRecordsStopsResetsAndReportsPosition) {
    DWORD size = 0;
    ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_NOERROR);
    EXPECT_EQ(size, 18u);
    FakeWave().FailNext(WaveCall::AcmMetrics, MMSYSERR_ERROR);
    EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_ERROR);
    EXPECT_EQ(waveInGetNumDevs(), 1u);

    const WAVEFORMATEX format = Pcm(16, 8000);
    HWAVEIN in = nullptr;
    ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &format, Callback(), 0, CALLBACK_WINDOW | WAVE_ALLOWSYNC), MMSYSERR_NOERROR);
    for (WAVEHDR& h : blocks) {
        ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(FakeWave().Record(1), 0); // nothing is recorded before the start
    // Each recorded byte is the low byte of its offset in the recorded stream, so buffer contents
    // show where recording stood when it was written.
    FakeWave().recordSource = [](BYTE* data, DWORD bytes, std::uint64_t offset) {
        for (DWORD i = 0; i < bytes; ++i) data[i] = static_cast<BYTE>((offset + i) & 0xFF);
    };
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // Records 600 bytes into each of two 1000-byte buffers, 1200 bytes in all, so both come back
    // partly filled.
    EXPECT_EQ(FakeWave().Record(2, 600), 2);
    MMTIME position{TIME_MS, {0}};
    ASSERT_EQ(waveInGetPosition(in, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.wType, TIME_MS);
    EXPECT_EQ(position.u.ms, 75u); // 1200 bytes at 16000 bytes/s
    // positionUnit chooses the unit the fake reports, here bytes instead of milliseconds.
    FakeWave().positionUnit = TIME_BYTES;
    ASSERT_EQ(waveInGetPosition(in, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.wType, TIME_BYTES);
    EXPECT_EQ(position.u.cb, 1200u);

    ASSERT_EQ(waveInStop(in), MMSYSERR_NOERROR); // empty buffers stay queued
    // Two of the four buffers were filled; the other two stay queued.
    EXPECT_EQ(FakeWave().QueuedInputBuffers(), 2);
    FakeWave().FailNext(WaveCall::InReset, MMSYSERR_ERROR);
    // The failed reset returns nothing; the retry returns the two queued buffers.
    EXPECT_EQ(waveInReset(in), MMSYSERR_ERROR);
    ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    const std::vector<Logged> done = Completions();
    // The two recorded buffers and the two returned by reset, in the order they were added.
    ASSERT_EQ(done.size(), 4u);
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].message, MM_WIM_DATA);
        EXPECT_EQ(done[i].lParam, reinterpret_cast<LPARAM>(&blocks[i]));
    }
    EXPECT_EQ(blocks[0].dwBytesRecorded, 600u);
    EXPECT_EQ(static_cast<BYTE>(blocks[1].lpData[0]), 600 & 0xFF); // recording goes on where it stopped
    // A buffer returned by reset without data reports zero bytes.
    EXPECT_EQ(blocks[3].dwBytesRecorded, 0u);
    for (WAVEHDR& h : blocks) ASSERT_EQ(waveInUnprepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

} // namespace
