/*
 * Tests how CWavePlayer gathers written bytes into 4096-byte blocks, keeps at most 30 of them
 * queued, and reports kAllBlocksQueued or kPlaybackFailed. Each test writes through the fixture's
 * player or a local one. It then compares the fake device's session record (the block sizes sent
 * and the bytes played) with the player's staged and queued counts. Completions come only from
 * Complete or a timer, so the tests that fill the queue show what Write and Flush do while no slot
 * is free.
 */
#include <string>
#include <vector>

#include "PlayerFixture.h"

using namespace plat;
using player_test::Bytes;
using player_test::PlayerTest;
using player_test::Ramp;

namespace {

// All 30 blocks queued and 1000 bytes staged behind them.
void FillWithATail(CWavePlayer& p) {
    const auto tail = Bytes(Ramp(500, 77));
    const auto block = Bytes(Ramp(2048));
    // 29 full blocks, then 1000 bytes staged. The last 4096-byte write makes 5096 staged, which
    // queues the 30th block and leaves exactly 1000 behind.
    for (int i = 0; i < 29; ++i) ASSERT_EQ(p.Write(block.data(), 4096), CWavePlayer::kOk);
    ASSERT_EQ(p.Write(tail.data(), 1000), CWavePlayer::kOk);
    ASSERT_EQ(p.Write(block.data(), 4096), CWavePlayer::kOk);
    ASSERT_EQ(p.GetQueuedCount(), 30);
    ASSERT_EQ(p.GetStagedBytes(), 1000);
}

// Four 1000-byte writes stay staged because 4000 < 4096. The fifth makes 5000, so one 4096-byte
// block goes out and 904 remain. Flush(TRUE) sends those 904 as a short second block, after which
// the sequence counter stands at 2.
TEST_F(PlayerTest, StagesUntilABlockIsFullAndKeepsTheRest) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 4; ++i) {
        const auto chunk = Bytes(Ramp(500, i * 500));
        ASSERT_EQ(WriteBytes(chunk), CWavePlayer::kOk);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(Session().blocks.empty());
    EXPECT_EQ(player->GetStagedBytes(), 4000);
    const auto fifth = Bytes(Ramp(500, 2000));
    ASSERT_EQ(WriteBytes(fifth), CWavePlayer::kOk);
    all.insert(all.end(), fifth.begin(), fifth.end());
    EXPECT_EQ(Session().blocks, std::vector<DWORD>{4096});
    EXPECT_EQ(player->GetStagedBytes(), 904);
    EXPECT_EQ(player->GetQueuedCount(), 1);
    player->Flush(TRUE);
    EXPECT_EQ(Session().blocks, (std::vector<DWORD>{4096, 904}));
    EXPECT_EQ(Session().played, all);
    EXPECT_EQ(player->GetNextSequence(), 2u);
}

// Flush(TRUE) plays the staged tail as its own block, and Flush(FALSE) discards it. After the
// discard, the later Flush(TRUE) finds nothing to send, so the device still holds only the first
// 1000-byte block.
TEST_F(PlayerTest, FlushSendsOrDropsTheStagedTail) {
    ASSERT_EQ(WriteBytes(Bytes(Ramp(500))), CWavePlayer::kOk);
    player->Flush(TRUE);
    EXPECT_EQ(Session().blocks, std::vector<DWORD>{1000});
    EXPECT_EQ(player->GetStagedBytes(), 0);
    player->Flush(TRUE); // nothing staged: no empty block
    ASSERT_EQ(WriteBytes(Bytes(Ramp(500))), CWavePlayer::kOk);
    player->Flush(FALSE);
    EXPECT_EQ(player->GetStagedBytes(), 0);
    player->Flush(TRUE);
    EXPECT_EQ(Session().blocks, std::vector<DWORD>{1000});
}

// A refused write takes none of its bytes, so the caller has to offer the same data again. Once a
// completion frees a slot, the retry is played exactly once, after everything queued before it.
TEST_F(PlayerTest, WithAllBlocksQueuedNothingIsTakenAndTheRetryPlaysOnce) {
    std::vector<std::uint8_t> all = FillAllBlocks();
    EXPECT_EQ(player->GetQueuedCount(), 30);
    EXPECT_EQ(player->HasFreeBlock(), FALSE);
    const auto next = Bytes(Ramp(2048, 99));
    EXPECT_EQ(WriteBytes(next), CWavePlayer::kAllBlocksQueued);
    EXPECT_EQ(WriteBytes(next), CWavePlayer::kAllBlocksQueued);
    EXPECT_EQ(player->GetStagedBytes(), 0);
    Complete(1);
    EXPECT_EQ(player->GetQueuedCount(), 29);
    ASSERT_EQ(WriteBytes(next), CWavePlayer::kOk);
    all.insert(all.end(), next.begin(), next.end());
    EXPECT_EQ(Session().played, all);
    EXPECT_EQ(player->GetQueuedCount(), 30);
}

// 8 kHz audio raised to 11025 Hz: 4000 bytes become 5500, which with 3000 staged complete two blocks.
TEST_F(PlayerTest, ConvertedDataBeyondOneBlockIsQueuedBlockByBlock) {
    // Only 16-bit 11025 Hz is accepted, so each 160-sample 8 kHz frame becomes 220 samples. 1200
    // samples (7.5 frames) therefore become 7 × 220 + 110 = 1650 samples, or 3300 bytes.
    FakeWave().AcceptOutputOnly({{16, 11025}});
    ASSERT_EQ(WriteBytes(Bytes(Ramp(1200))), CWavePlayer::kOk); // 1650 samples, 3300 bytes staged
    ASSERT_EQ(player->GetStagedBytes(), 3300);
    // 2000 samples become 2750 samples, or 5500 bytes. 3300 + 5500 = 8800 fills two blocks (8192
    // bytes) and leaves 608 staged.
    ASSERT_EQ(WriteBytes(Bytes(Ramp(2000, 1200))), CWavePlayer::kOk);
    EXPECT_EQ(Session().blocks, (std::vector<DWORD>{4096, 4096}));
    EXPECT_EQ(player->GetStagedBytes(), 3300 + 5500 - 8192);
    EXPECT_EQ(player->GetQueuedCount(), 2);
}

TEST_F(PlayerTest, AWriteThatWouldCompleteMoreBlocksThanAreFreeTakesNothing) {
    FakeWave().AcceptOutputOnly({{16, 11025}});
    while (player->GetQueuedCount() < 29) ASSERT_EQ(WriteBytes(Bytes(Ramp(160))), CWavePlayer::kOk);
    // Each 160-sample write adds 440 bytes after resampling. Dropping what is left staged makes
    // the next write start from exactly 0 staged.
    player->Flush(FALSE);
    ASSERT_EQ(WriteBytes(Bytes(Ramp(1200))), CWavePlayer::kOk); // 3300 bytes staged
    const std::size_t blocksBefore = Session().blocks.size();
    // 5500 bytes more complete two blocks; one slot is free.
    EXPECT_EQ(WriteBytes(Bytes(Ramp(2000))), CWavePlayer::kAllBlocksQueued);
    EXPECT_EQ(player->GetStagedBytes(), 3300);
    EXPECT_EQ(Session().blocks.size(), blocksBefore);
    // Freeing one slot leaves two free, enough for both blocks this write completes.
    Complete(1);
    EXPECT_EQ(WriteBytes(Bytes(Ramp(2000))), CWavePlayer::kOk);
    EXPECT_EQ(Session().blocks.size(), blocksBefore + 2);
    EXPECT_EQ(player->GetQueuedCount(), 30);
}

TEST_F(PlayerTest, ARefusedBlockFailsPlaybackInsteadOfAskingForTheSameBytesAgain) {
    for (const WaveCall call : {WaveCall::OutPrepare, WaveCall::OutWrite}) {
        SCOPED_TRACE(static_cast<int>(call));
        // A fresh fake device and a local player for each pass keep one pass's failure from
        // reaching the next.
        FakeWave().Reset();
        CWavePlayer p(&window);
        const auto first = Bytes(Ramp(1500));
        const auto second = Bytes(Ramp(1500, 1500));
        ASSERT_EQ(p.Write(first.data(), 3000), CWavePlayer::kOk);
        // The second write joins the 3000 staged bytes and completes a 4096-byte block. That block
        // is then refused at prepare or at write.
        FakeWave().FailNext(call, MMSYSERR_NOMEM);
        EXPECT_EQ(p.Write(second.data(), 3000), CWavePlayer::kPlaybackFailed);
        // The refused block is gone; the rest of the call's bytes stay staged, the slot is free again.
        EXPECT_TRUE(Session().blocks.empty());
        EXPECT_EQ(p.GetStagedBytes(), 6000 - 4096);
        EXPECT_EQ(p.GetQueuedCount(), 0);
        p.Flush(TRUE);
        // The refused block held the first 3000 bytes and 1096 bytes of the second write. Only the
        // second write from offset 1096 onward reaches the device.
        EXPECT_EQ(Session().played, std::vector<std::uint8_t>(second.begin() + (4096 - 3000), second.end()));
        p.Close();
        // Every unprepare call recorded in the pass, including those made by Close, must have
        // returned zero.
        for (const auto& [c, r] : FakeWave().calls) EXPECT_FALSE(c == WaveCall::OutUnprepare && r != 0);
    }
}

TEST_F(PlayerTest, ADeviceThatStopsReturningBlocksFailsPlayback) {
    // Long enough that filling the queue and the first write fit in it on a crowded machine, where a sanitizer
    // build fills the queue slowly.
    constexpr DWORD kStallMs = 500;
    // Nothing in this test completes a block, so the stall timeout alone decides when the player
    // gives up.
    player->SetStallTimeout(kStallMs);
    const DWORD start = GetTickCount();
    FillAllBlocks();
    const auto next = Bytes(Ramp(2048));
    EXPECT_EQ(WriteBytes(next), CWavePlayer::kAllBlocksQueued);
    int result = CWavePlayer::kAllBlocksQueued;
    // Retries the same write between 20 ms waits until the stall is declared. The 20 × kStallMs
    // cap keeps the loop under ten seconds.
    while (result == CWavePlayer::kAllBlocksQueued && GetTickCount() - start < 20 * kStallMs) {
        ASSERT_TRUE(player->WaitForCompletion(20));
        result = WriteBytes(next);
    }
    EXPECT_EQ(result, CWavePlayer::kPlaybackFailed);
    // Failure comes only after the stall timeout has passed, and it discards the staged bytes.
    EXPECT_GE(GetTickCount() - start, kStallMs);
    EXPECT_EQ(player->GetStagedBytes(), 0);
}

// Each malformed write is refused before anything is staged. 4098 bytes exceed one block, 301
// bytes end on half of a 16-bit sample, and the data pointer is null.
TEST_F(PlayerTest, RejectsMalformedWrites) {
    const auto chunk = Bytes(Ramp(2049));
    EXPECT_EQ(player->Write(chunk.data(), 4098), CWavePlayer::kPlaybackFailed); // more than a block
    EXPECT_EQ(player->Write(chunk.data(), 301), CWavePlayer::kPlaybackFailed);  // half a sample
    EXPECT_EQ(player->Write(nullptr, 300), CWavePlayer::kPlaybackFailed);
    EXPECT_EQ(player->GetStagedBytes(), 0);
    EXPECT_EQ(player->Write(chunk.data(), 4096), CWavePlayer::kOk);
}

TEST_F(PlayerTest, FlushWhileAllBlocksAreQueuedWaitsForOneToComeBack) {
    FillWithATail(*player);
    // The device returns one block a little later, while Flush waits on the event loop.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) { FakeWave().CompleteOutput(1); });
    player->Flush(TRUE);
    KillTimer(nullptr, timer);
    // The 30 queued blocks are followed by the 1000-byte tail as the 31st block.
    EXPECT_EQ(Session().blocks.size(), 31u);
    EXPECT_EQ(Session().blocks.back(), 1000u);
    EXPECT_EQ(player->GetStagedBytes(), 0);
}

TEST_F(PlayerTest, ATailThatCannotBePlayedDoesNotOpenTheNextPlayback) {
    player->SetStallTimeout(40);
    FillWithATail(*player);
    // With a 40 ms stall and no completions, Flush gives up on the tail: no 31st block is sent and
    // nothing stays staged.
    player->Flush(TRUE);
    EXPECT_EQ(Session().blocks.size(), 30u);
    EXPECT_EQ(player->GetStagedBytes(), 0);
    player->Close();
    const auto fresh = Bytes(Ramp(600, 5000));
    // A new session after Close plays only the fresh bytes, so the dropped tail never comes back.
    ASSERT_EQ(WriteBytes(fresh), CWavePlayer::kOk);
    player->Flush(TRUE);
    EXPECT_EQ(Session().played, fresh);
}

} // namespace
