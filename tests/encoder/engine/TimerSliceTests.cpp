// Timer 139 runs a file run at the codec's speed: as many steps per timer message as fill most of its
// period, never fewer than a hundred.
#include <gtest/gtest.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"

namespace {

class TimerSlice : public EngineTest {
protected:
    TimerSlice() { m_view->codec = Codec("28_8"); }

    // Starts the run and dispatches the messages itself until the run has ended: the number of timer 139's
    // messages it took.
    int TimerMessagesOfARun() {
        m_frame.OnStartEncoding();
        int messages = 0;
        const plat::DWORD start = plat::GetTickCount();
        while (m_view->startCommands == 0 || m_view->engine.IsEncoding()) {
            if (plat::GetTickCount() - start > 120000) {
                ADD_FAILURE() << "the run did not end";
                break;
            }
            plat::MSG msg{};
            if (plat::GetMessage(&msg, nullptr, 0, 0) <= 0) break;
            const bool timer =
                msg.message == plat::WM_TIMER && msg.lParam == reinterpret_cast<plat::LPARAM>(&EncodingTimerProc);
            if (timer) ++messages;
            plat::DispatchMessage(&msg);
        }
        return messages;
    }
};

TEST_F(TimerSlice, ALongFileRunTakesFarFewerTimerMessagesThanAHundredStepsEach) {
    // Ten minutes at 8000 Hz: 30000 steps of 160 samples, 300 timer messages at a hundred steps each.
    constexpr std::size_t kSteps = 30000;
    m_frame.displayOff = plat::TRUE;
    m_view->SetFiles(Write("in.wav", Wave16(std::vector<std::int16_t>(kSteps * 160), 8000)), File("out.qd"));
    const int messages = TimerMessagesOfARun();
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, kSteps * 38);
    EXPECT_GT(messages, 0);
    // Fewer than the hundred steps each would take: slices went on while time was left. How many fewer depends
    // on the machine's speed and on what else runs on it.
    EXPECT_LT(messages, static_cast<int>(kSteps / CEncodingEngine::kStepsPerTimerMessage));
}

} // namespace
