// The recorder's steps on the fake wave device, with a window that counts the buffer-ready notices, the
// boxes recorded, and every global memory block accounted for after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Recorder.h"
#include "plat/fake_wave.h"
#include "plat/global_memory.h"
#include "plat/message_box.h"
#include "plat/message_queue.h"

inline constexpr plat::UINT kNotice = plat::WM_USER + 5;
inline constexpr plat::UINT kBlockBytes = 8000;
// The working format, 64 headers and 64 buffers.
inline constexpr int kRecordingBlocks = 1 + 2 * kRecorderSlots;

class RecorderTest : public ::testing::Test {
protected:
    RecorderTest();
    ~RecorderTest() override;

    // Dispatches every message waiting.
    static void Pump();
    // The fake device fills n buffers (bytes each) and their completions are dispatched.
    static void Record(int n, plat::DWORD bytes = plat::FakeWaveDevice::kWholeBuffer);
    bool Start(plat::UINT bytes = kBlockBytes) { return qdStartRecording(owner, kNotice, bytes) == plat::TRUE; }
    static micgrab::Recorder& R() { return micgrab::TheRecorder(); }
    static std::uint16_t State(int slot) { return R().ring[static_cast<std::size_t>(slot)].state; }
    static std::vector<std::string> Boxes();

    plat::HWND owner = nullptr;
    int notices = 0;
    int baseline = 0;
};
