/*
 * Sets up each live test: the recorded buzz, the count of global blocks held at the start, and a
 * fake device that copies the buzz into each recorded buffer. The destructor checks that no device
 * stays open and no block is left held.
 */
#include "LiveFixture.h"

#include <cstring>

#include "RunFiles.h"
#include "plat/fake_wave.h"
#include "plat/global_memory.h"
#include "player/DispatchPendingMessages.h"

LiveTest::LiveTest() : m_signal(BuzzSignal(8000 * 10, 8000)) {
    m_baseline = plat::GlobalBlocksHeld();
    plat::FakeWave().recordSource = [this](plat::BYTE* data, plat::DWORD bytes, std::uint64_t offset) {
        const std::size_t from = std::min<std::size_t>(offset, 2 * m_signal.size());
        // Past the buzz's end the rest is zeroed: 160000 bytes of buzz, offset 159000 and 8000
        // bytes copy 1000 and zero 7000.
        const std::size_t n = std::min<std::size_t>(bytes, 2 * m_signal.size() - from);
        std::memcpy(data, reinterpret_cast<const plat::BYTE*>(m_signal.data()) + from, n);
        std::memset(data + n, 0, bytes - n);
    };
}

LiveTest::~LiveTest() {
    // The source goes first, so its recorder is closed before the checks.
    m_view->source.reset();
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(plat::GlobalBlocksHeld(), m_baseline) << "recorder memory left behind";
}

std::unique_ptr<CLiveInput> LiveTest::Make(int rate, int bits) {
    std::int32_t in = 0;
    std::int32_t out = 0;
    // The encoder is bound at 16 bits before the source is made, as a run binds it.
    if (m_view->codec) m_view->codec->InitEncoder(rate, 16, &in, &out);
    return std::make_unique<CLiveInput>(rate, bits, m_view.get());
}

void LiveTest::Record(int n, plat::DWORD bytes) {
    for (int i = 0; i < n; ++i) {
        plat::FakeWave().Record(1, bytes);
        DispatchPendingMessages();
    }
}
