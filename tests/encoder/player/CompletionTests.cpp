/*
 * Tests how CWavePlayer handles the MM_WOM_DONE completions that the fake device posts to the
 * fixture's window, and how Close and Drain wait for queued blocks. A completion takes effect only
 * when the window's messages are dispatched. At that point the player frees the slot, unprepares
 * the header and records the finished block's sequence number. Several tests measure elapsed and
 * CPU time, so these waits have to block on the message loop instead of polling.
 */
#include <algorithm>
#include <vector>

#include "PlayerFixture.h"

using namespace plat;
using player_test::Bytes;
using player_test::CpuMs;
using player_test::PlayerTest;
using player_test::Ramp;

namespace {

// Counts the calls of one kind that the fake device recorded since its last reset.
int Calls(WaveCall call) {
    int n = 0;
    for (const auto& [c, r] : FakeWave().calls) n += c == call ? 1 : 0;
    return n;
}

void QueueBlocks(CWavePlayer& p, int n) {
    for (int i = 0; i < n; ++i) {
        // A different ramp start per block makes each block's bytes distinct.
        const auto block = Bytes(Ramp(2048, i));
        ASSERT_EQ(p.Write(block.data(), 4096), CWavePlayer::kOk);
    }
}

TEST_F(PlayerTest, CompletionsFreeTheirSlotsAndRecordTheLastFinished) {
    QueueBlocks(*player, 4);
    FakeWave().CompleteOutput(2);
    EXPECT_EQ(player->GetQueuedCount(), 4); // the messages are not delivered yet
    DispatchPendingMessages();
    EXPECT_EQ(player->GetQueuedCount(), 2);
    // Sequence numbers start at 0, so finishing the first two of four blocks gives a last finished
    // of 1 and a next sequence of 4.
    EXPECT_EQ(player->GetLastFinished(), 1u);
    EXPECT_EQ(player->GetNextSequence(), 4u);
    Complete();
    EXPECT_EQ(player->GetQueuedCount(), 0);
    EXPECT_EQ(player->GetLastFinished(), 3u);
    // Each completed block is unprepared once, so four completions mean four unprepare calls.
    EXPECT_EQ(Calls(WaveCall::OutUnprepare), 4);
}

TEST_F(PlayerTest, CompletionsOfAnotherSessionOrWithoutAPlayerFreeNothing) {
    QueueBlocks(*player, 1);
    const HWAVEOUT oldDevice = player->GetDevice();
    FakeWave().CompleteOutput(1);
    MSG stale;
    // Removes the posted completion from the queue so it can be replayed after its session has
    // ended.
    ASSERT_TRUE(PeekMessage(&stale, window.GetHandle(), MM_WOM_DONE, MM_WOM_DONE, PM_REMOVE));
    player->Close();

    // No player registered: the window takes the completion and changes nothing.
    EXPECT_EQ(SendMessage(window.GetHandle(), MM_WOM_DONE, stale.wParam, stale.lParam), 0);

    // A new session reuses the slot; the old session's completion must not free it.
    QueueBlocks(*player, 1);
    // The new session has another device handle, which is what sets the stale completion apart.
    ASSERT_NE(player->GetDevice(), oldDevice);
    PostMessage(window.GetHandle(), MM_WOM_DONE, stale.wParam, stale.lParam);
    DispatchPendingMessages();
    EXPECT_EQ(player->GetQueuedCount(), 1);

    // Nor does a completion naming this device for a block it still plays, or one delivered twice.
    PostMessage(window.GetHandle(), MM_WOM_DONE, reinterpret_cast<WPARAM>(player->GetDevice()), stale.lParam);
    DispatchPendingMessages();
    EXPECT_EQ(player->GetQueuedCount(), 1);
    QueueBlocks(*player, 1);
    FakeWave().CompleteOutput(1);
    // PM_NOREMOVE copies the real completion but leaves it queued. The dispatch delivers it once
    // and the repost delivers it a second time.
    ASSERT_TRUE(PeekMessage(&stale, window.GetHandle(), MM_WOM_DONE, MM_WOM_DONE, PM_NOREMOVE));
    DispatchPendingMessages();
    PostMessage(window.GetHandle(), MM_WOM_DONE, stale.wParam, stale.lParam);
    DispatchPendingMessages();
    EXPECT_EQ(player->GetQueuedCount(), 1);
    // The duplicate leaves one block queued and the last finished sequence at 0.
    EXPECT_EQ(player->GetLastFinished(), 0u);
}

TEST_F(PlayerTest, CloseTakesEveryQueuedBlockBack) {
    QueueBlocks(*player, 5);
    ASSERT_EQ(WriteBytes(Bytes(Ramp(100))), CWavePlayer::kOk);
    player->Close();
    EXPECT_EQ(player->GetQueuedCount(), 0);
    // Close resets the device once and unprepares each of the five queued blocks.
    EXPECT_EQ(Calls(WaveCall::OutReset), 1);
    EXPECT_EQ(Calls(WaveCall::OutUnprepare), 5);
    EXPECT_TRUE(Session().closed);
    EXPECT_EQ(player->GetStagedBytes(), 200); // staged bytes outlive the session
    // Every slot is usable again by the next session.
    QueueBlocks(*player, 30);
    EXPECT_EQ(player->GetQueuedCount(), 30);
}

TEST_F(PlayerTest, ResetEndsItsWaitWhenTheReturnedBlocksNeverArrive) {
    // The fake posts no completions on reset, so Close has to end its wait on its own.
    FakeWave().postOnReset = false;
    QueueBlocks(*player, 3);
    const DWORD start = GetTickCount();
    const double cpu = CpuMs();
    player->Close();
    const DWORD took = GetTickCount() - start;
    // Close waits at least 50 ms but under a second, and the CPU bound shows that it blocks
    // instead of polling.
    EXPECT_GE(took, 50u);
    EXPECT_LT(took, 1000u);
    EXPECT_LT(CpuMs() - cpu, 20.0) << "the wait spins";
    EXPECT_TRUE(Session().closed);
    // All 30 slots are usable again even though no completion ever arrived.
    QueueBlocks(*player, 30);
}

TEST_F(PlayerTest, CloseRetriesADeviceThatIsStillPlaying) {
    struct Case {
        int stillPlaying;
        int closes;
    };
    // Each case gives how many closes return WAVERR_STILLPLAYING and how many close calls follow.
    // The player resets again after each refusal and stops after five close attempts, so 7
    // refusals give 5 closes and 6 resets.
    for (const Case c : {Case{0, 1}, Case{2, 3}, Case{7, 5}}) {
        SCOPED_TRACE(c.stillPlaying);
        FakeWave().Reset();
        FakeWave().FailNext(WaveCall::OutClose, WAVERR_STILLPLAYING, c.stillPlaying);
        CWavePlayer p(&window);
        ASSERT_EQ(p.Open(), 0);
        const HWAVEOUT device = p.GetDevice();
        p.Close();
        EXPECT_EQ(Calls(WaveCall::OutClose), c.closes);
        EXPECT_EQ(Calls(WaveCall::OutReset), 1 + std::min(c.stillPlaying, 5));
        // Even when the close never succeeds, the player drops its handle, reports itself closed
        // and leaves the window. The fake marks the session closed only when a close succeeds.
        EXPECT_EQ(p.GetDevice(), nullptr);
        EXPECT_EQ(p.IsOpen(), FALSE);
        EXPECT_EQ(window.GetPlayer(), nullptr);
        EXPECT_EQ(Session().closed, c.stillPlaying < 5);
        // The player dropped a device that never closed; the test closes it.
        FakeWave().Reset();
        if (c.stillPlaying >= 5) {
            EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
        }
    }
}

TEST_F(PlayerTest, DrainWaitsUntilNothingIsQueued) {
    EXPECT_EQ(player->IsDrained(), TRUE); // nothing open
    ASSERT_EQ(player->Open(), 0);
    EXPECT_EQ(player->IsDrained(), TRUE); // nothing queued
    QueueBlocks(*player, 3);
    EXPECT_EQ(player->IsDrained(), FALSE); // nothing came back yet
    Complete(1);
    EXPECT_EQ(player->IsDrained(), FALSE); // only the first came back
    Complete(1);
    EXPECT_EQ(player->IsDrained(), FALSE); // the last is still out
    // Asking repeatedly does not change the answer while a block is still out.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(player->IsDrained(), FALSE);
    // The device finishes a block every 20 ms while Drain waits.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { FakeWave().CompleteOutput(1); });
    QueueBlocks(*player, 3);
    // Six blocks were queued in all, so Drain returns TRUE with the last finished sequence at 5.
    EXPECT_EQ(player->Drain(), TRUE);
    KillTimer(nullptr, timer);
    EXPECT_EQ(player->GetQueuedCount(), 0);
    EXPECT_EQ(player->GetLastFinished(), 5u);
}

TEST_F(PlayerTest, DrainGivesUpOnAStalledDeviceWithoutSpinning) {
    // Nothing completes here, so Drain gives up after the 150 ms stall and still returns TRUE.
    // Both blocks stay counted as queued, yet IsDrained afterwards reports TRUE.
    player->SetStallTimeout(150);
    const DWORD start = GetTickCount();
    QueueBlocks(*player, 2);
    const double cpu = CpuMs();
    EXPECT_EQ(player->Drain(), TRUE);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 150u);
    EXPECT_LT(took, 2000u);
    EXPECT_LT(CpuMs() - cpu, 30.0) << "the wait spins";
    EXPECT_EQ(player->GetQueuedCount(), 2);
    EXPECT_EQ(player->IsDrained(), TRUE);
}

TEST_F(PlayerTest, DrainEndsWhenTheProgramQuits) {
    QueueBlocks(*player, 2);
    // Drain sees the quit message and returns FALSE. It leaves a WM_QUIT with the same exit code 4
    // in the queue for the caller's loop.
    PostQuitMessage(4);
    EXPECT_EQ(player->Drain(), FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
}

// The device finishes a block every 10 ms while the writer waits whenever all blocks are queued.
TEST_F(PlayerTest, PlaysEverythingOnceToTheEnd) {
    // 45 chunks of 2000 bytes make 90000 bytes: 21 full blocks and a 3984-byte tail. Each
    // kAllBlocksQueued is answered by a wait and a retry of the same chunk, and every chunk must
    // be played once, in order.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { FakeWave().CompleteOutput(1); });
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 45; ++i) {
        const auto chunk = Bytes(Ramp(1000, i * 1000));
        int r;
        while ((r = WriteBytes(chunk)) == CWavePlayer::kAllBlocksQueued)
            ASSERT_EQ(player->WaitForCompletion(200), TRUE);
        ASSERT_EQ(r, CWavePlayer::kOk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    player->Flush(TRUE);
    EXPECT_EQ(player->Drain(), TRUE);
    KillTimer(nullptr, timer);
    EXPECT_EQ(player->GetQueuedCount(), 0);
    EXPECT_EQ(Session().played, all);
    player->Close();
}

} // namespace
