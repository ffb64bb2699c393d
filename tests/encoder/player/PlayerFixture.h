// A player on the fake wave device, with its internal-messages window. The messages go through the
// platform's own queue: no event loop of Qt's runs here, the waits block in the platform's GetMessage.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "plat/fake_wave.h"
#include "plat/message_queue.h"
#include "player/DispatchPendingMessages.h"
#include "player/InternalWindow.h"
#include "player/WavePlayer.h"
#include "qdclip/ResampleFrom8k.h"

namespace player_test {

// Samples that differ from one position to the next, so that lost or repeated bytes show.
inline std::vector<std::int16_t> Ramp(std::size_t samples, int start = 0) {
    std::vector<std::int16_t> out(samples);
    for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<std::int16_t>((start + static_cast<int>(i)) * 7);
    return out;
}

inline std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(samples.data());
    return std::vector<std::uint8_t>(p, p + samples.size() * 2);
}

// Processor time of the calling thread, in milliseconds: what a spinning wait would burn, whatever other threads
// and programs do.
inline double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::SelectWaveBackend(plat::WaveBackendKind::Fake);
        plat::FakeWave().Reset();
        DispatchPendingMessages();
        ResetResampleHistory();
        ASSERT_TRUE(window.Create(nullptr, nullptr));
        player = new CWavePlayer(&window);
    }
    void TearDown() override {
        delete player;
        window.Destroy();
        DispatchPendingMessages();
        EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
        plat::SelectWaveBackend(plat::WaveBackendKind::Default);
    }

    plat::FakeOutputSession& Session() { return plat::FakeWave().outputSessions.back(); }
    int WriteBytes(const std::vector<std::uint8_t>& bytes) {
        return player->Write(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    }
    // Has the device finish n blocks and delivers their completions.
    void Complete(int n = -1) {
        plat::FakeWave().CompleteOutput(n);
        DispatchPendingMessages();
    }
    // Fills every slot with full blocks of distinct data; returns what was queued.
    std::vector<std::uint8_t> FillAllBlocks() {
        std::vector<std::uint8_t> all;
        for (int i = 0; i < CWavePlayer::kBlockCount; ++i) {
            const auto block = Bytes(Ramp(CWavePlayer::kBlockSize / 2, i * 2048));
            EXPECT_EQ(WriteBytes(block), CWavePlayer::kOk);
            all.insert(all.end(), block.begin(), block.end());
        }
        return all;
    }

    CInternalWindow window;
    CWavePlayer* player = nullptr;
};

} // namespace player_test
