// The ring of 64 slots on the fake device: what a start queues, what a returned buffer does, the walk that
// skips held slots and ends in an overrun, the caller's search for filled slots, the busy ratio, the
// recording format, position and pause.
#include <algorithm>
#include <cstring>

#include "RecorderFixture.h"

namespace {

TEST_F(RecorderTest, StartQueuesTheFirstThreeSlotsAndLeavesTheRestFree) {
    // 8001 bytes rounds down to 8000, a whole number of the standard format's 2-byte frames.
    ASSERT_TRUE(Start(8001));
    EXPECT_EQ(State(0), RECSLOT_QUEUED);
    EXPECT_EQ(State(1), RECSLOT_QUEUED);
    EXPECT_EQ(State(2), RECSLOT_QUEUED);
    for (int i = 3; i < kRecorderSlots; ++i) EXPECT_EQ(State(i), RECSLOT_FREE) << i;
    EXPECT_EQ(R().queueIndex, 3);
    EXPECT_EQ(plat::FakeWave().QueuedInputBuffers(), 3);
    // One working format plus 64 headers and 64 buffers gives 129 global blocks above the
    // baseline.
    EXPECT_EQ(plat::GlobalBlocksHeld() - baseline, kRecordingBlocks);
    // Headers are whole sample frames; the notifier is the owner's and gets the completions.
    EXPECT_EQ(R().headers[0]->dwBufferLength, 8000u);
    // Each header's user value carries its own slot index.
    EXPECT_EQ(R().headers[5]->dwUser, 5u);
    EXPECT_EQ(plat::GetParent(R().notifier), owner);
    ASSERT_EQ(plat::FakeWave().inputOpens.size(), 1u);
    EXPECT_EQ(plat::FakeWave().inputOpens[0].flags, plat::CALLBACK_WINDOW | plat::WAVE_ALLOWSYNC);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecorderTest, ASecondStartOrAFormatWhileStartedChangesNothing) {
    ASSERT_TRUE(Start());
    const plat::HWND notifier = R().notifier;
    const plat::WAVEFORMATEX other{plat::WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    // The second start still reports success, yet the first start's owner, message, size and
    // notifier all stay.
    EXPECT_TRUE(qdStartRecording(nullptr, kNotice + 1, 100));
    EXPECT_FALSE(qdSetWaveFormat(&other));
    EXPECT_EQ(R().owner, owner);
    EXPECT_EQ(R().notifyMessage, kNotice);
    EXPECT_EQ(R().bufferBytes, kBlockBytes);
    EXPECT_EQ(R().notifier, notifier);
    EXPECT_EQ(R().format.nSamplesPerSec, 8000u);
}

TEST_F(RecorderTest, AReturnedBufferIsFilledAnnouncedOnceAndReplaced) {
    // Each byte is the low 8 bits of its stream offset, so byte 7 of the first buffer reads 7.
    plat::FakeWave().recordSource = [](plat::BYTE* data, plat::DWORD bytes, std::uint64_t offset) {
        for (plat::DWORD i = 0; i < bytes; ++i) data[i] = static_cast<plat::BYTE>(offset + i);
    };
    ASSERT_TRUE(Start());
    Record(1);
    EXPECT_EQ(State(0), RECSLOT_FILLED);
    EXPECT_EQ(R().ring[0].bytes, kBlockBytes);
    EXPECT_EQ(R().ring[0].data[7], 7);
    EXPECT_EQ(notices, 1);
    // Slot 0's return queues slot 3 in its place and moves queueIndex on to 4.
    EXPECT_EQ(State(3), RECSLOT_QUEUED);
    EXPECT_EQ(R().queueIndex, 4);
    EXPECT_EQ(plat::FakeWave().QueuedInputBuffers(), 3);
}

TEST_F(RecorderTest, AnEmptyBufferIsFreedWithoutANotice) {
    ASSERT_TRUE(Start());
    // A completion with no bytes frees its slot and still queues the next one.
    Record(1, 0);
    EXPECT_EQ(State(0), RECSLOT_FREE);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(State(3), RECSLOT_QUEUED);
}

TEST_F(RecorderTest, APartFilledBufferCarriesItsCountAndNoStaleBytes) {
    ASSERT_TRUE(Start());
    // Whatever the memory held before must not be taken for sound.
    std::memset(R().ring[0].data, 0x55, kBlockBytes);
    plat::FakeWave().recordSource = [](plat::BYTE* data, plat::DWORD bytes, std::uint64_t) {
        std::memset(data, 0x11, bytes);
    };
    Record(1, 100);
    ASSERT_EQ(State(0), RECSLOT_FILLED);
    EXPECT_EQ(R().ring[0].bytes, 100u);
    const plat::BYTE* data = R().ring[0].data;
    EXPECT_TRUE(std::all_of(data, data + 100, [](plat::BYTE b) { return b == 0x11; }));
    // Past the 100 recorded bytes the 0x55 filler is gone, and the rest of the buffer reads zero.
    EXPECT_TRUE(std::all_of(data + 100, data + kBlockBytes, [](plat::BYTE b) { return b == 0; }));
}

TEST_F(RecorderTest, TheQueueSkipsASlotTheCallerHolds) {
    ASSERT_TRUE(Start());
    // With slot 4 held, slot 3 is queued and queueIndex steps over 4 to the free slot 5.
    R().ring[4].state = RECSLOT_IN_USE;
    Record(1);
    EXPECT_EQ(State(3), RECSLOT_QUEUED);
    EXPECT_EQ(R().queueIndex, 5);
    EXPECT_EQ(State(4), RECSLOT_IN_USE);
}

TEST_F(RecorderTest, NoFreeSlotLeftIsAnOverrunUntilTheNextStart) {
    ASSERT_TRUE(Start());
    // Slots 4 to 63 are held. After slot 0 returns and slot 3 is queued, the walk finds nothing
    // free (0 filled, 1 to 3 queued), sets the overrun and leaves queueIndex at 3.
    for (int i = 4; i < kRecorderSlots; ++i) R().ring[static_cast<std::size_t>(i)].state = RECSLOT_IN_USE;
    Record(1);
    EXPECT_TRUE(R().overrun);
    EXPECT_EQ(R().queueIndex, 3);
    RecorderSlot* slot = nullptr;
    // While overrun the search fails and the pointer stays null.
    EXPECT_FALSE(qdGetRecordedData(&slot));
    EXPECT_EQ(slot, nullptr);
    // No further buffer goes to the device.
    Record(1);
    // Slot 1 returns and nothing replaces it, which leaves slots 2 and 3 at the device.
    EXPECT_EQ(plat::FakeWave().QueuedInputBuffers(), 2);
    EXPECT_FALSE(qdGetRecordedData(&slot));

    qdDestroyRecorder();
    // A destroy followed by a fresh start clears the overrun, and the search works again.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(R().overrun);
    EXPECT_TRUE(qdGetRecordedData(&slot));
}

TEST_F(RecorderTest, TheSearchStartsAfterTheLastReturnedSlotAndLooksAtItLast) {
    struct Case {
        std::vector<int> filled;
        std::uint16_t lastReturned;
        int expected; // -1: none
    };
    const Case cases[] = {
        {{5, 6}, 5, 6}, {{5}, 5, 5}, {{}, 7, -1}, {{0, 1}, 0, 1}, {{0, 62}, 63, 0}, {{2, 40}, 41, 2},
    };
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        for (RecorderSlot& slot : R().ring) slot.state = RECSLOT_FREE;
        for (int i : c.filled) R().ring[static_cast<std::size_t>(i)].state = RECSLOT_FILLED;
        R().lastReturned = c.lastReturned;
        // The pointer starts non-null so that the case with nothing filled proves the call writes
        // nullptr.
        RecorderSlot* slot = reinterpret_cast<RecorderSlot*>(1);
        ASSERT_TRUE(qdGetRecordedData(&slot));
        if (c.expected < 0) {
            EXPECT_EQ(slot, nullptr);
            EXPECT_EQ(R().lastReturned, c.lastReturned);
        } else {
            EXPECT_EQ(slot, &R().ring[static_cast<std::size_t>(c.expected)]) << "last returned " << c.lastReturned;
            EXPECT_EQ(R().lastReturned, c.expected);
            // The caller changes the state, not the search.
            EXPECT_EQ(slot->state, RECSLOT_FILLED);
        }
    }
    for (RecorderSlot& slot : R().ring) slot.state = RECSLOT_FREE;
}

TEST_F(RecorderTest, TheBusyRatioIsRoundedHalfUp) {
    // The ratio is busy slots out of 64 as a percentage rounded half up: 1 gives 1.5625, so 2; 3
    // gives 4.6875, so 5; 63 gives 98.4375, so 98.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {3, 5}, {32, 50}, {63, 98}, {64, 100}};
    for (const auto& [busy, percent] : cases) {
        for (int i = 0; i < kRecorderSlots; ++i) {
            R().ring[static_cast<std::size_t>(i)].state = i < busy ? RECSLOT_FILLED : RECSLOT_FREE;
        }
        EXPECT_EQ(qdGetBusyBuffersRatio(), percent) << busy;
    }
    for (RecorderSlot& slot : R().ring) slot.state = RECSLOT_FREE;
}

TEST_F(RecorderTest, QueuedSlotsCountAsBusyOnlyWhileStarted) {
    ASSERT_TRUE(Start());
    for (int i = 10; i < 20; ++i) R().ring[static_cast<std::size_t>(i)].state = RECSLOT_FILLED;
    // 10 filled plus the 3 queued is 13 of 64, or 20.3, rounded to 20. After the stop only the 10
    // filled count: 15.6, rounded to 16.
    EXPECT_EQ(qdGetBusyBuffersRatio(), 20);
    qdStopRecording();
    EXPECT_EQ(qdGetBusyBuffersRatio(), 16);
}

TEST_F(RecorderTest, FilledSlotsCanBeFetchedAfterTheStop) {
    ASSERT_TRUE(Start());
    // Slots 0 and 1 are filled, and their returns queue slots 3 and 4 behind slot 2.
    Record(2);
    qdStopRecording();
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(R().notifier, nullptr);
    // What the device held when it was reset never comes back as recorded.
    EXPECT_EQ(State(2), RECSLOT_QUEUED);
    EXPECT_EQ(State(3), RECSLOT_QUEUED);
    // In the order they were recorded.
    RecorderSlot* slot = nullptr;
    ASSERT_TRUE(qdGetRecordedData(&slot));
    EXPECT_EQ(slot, &R().ring[0]);
    // Taking slot 0 out of the filled state lets the search, now starting after slot 0, return
    // slot 1.
    slot->state = RECSLOT_IN_USE;
    ASSERT_TRUE(qdGetRecordedData(&slot));
    EXPECT_EQ(slot, &R().ring[1]);
    EXPECT_EQ(notices, 2);
}

TEST_F(RecorderTest, AFormatWithoutAlignmentOrRateIsRefused) {
    const plat::WAVEFORMATEX noAlign{plat::WAVE_FORMAT_PCM, 1, 8000, 16000, 0, 16, 0};
    const plat::WAVEFORMATEX noRate{plat::WAVE_FORMAT_PCM, 1, 8000, 0, 2, 16, 0};
    EXPECT_FALSE(qdSetWaveFormat(&noAlign));
    EXPECT_FALSE(qdSetWaveFormat(&noRate));
    EXPECT_FALSE(qdSetWaveFormat(nullptr));
    // The refused formats leave the standard format in place, with 2-byte frames at 16000 bytes
    // per second.
    EXPECT_EQ(R().format.nBlockAlign, 2);
    EXPECT_EQ(R().format.nAvgBytesPerSec, 16000u);
    // A buffer smaller than one sample frame could never be filled.
    EXPECT_FALSE(Start(1));
}

TEST_F(RecorderTest, TheDeviceIsOpenedWithTheFormatSetWhateverSizeTheManagerReports) {
    const plat::WAVEFORMATEX eightBit{plat::WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    ASSERT_TRUE(qdSetWaveFormat(&eightBit));
    // For small and larger reported sizes alike, the working format's block is at least a
    // WAVEFORMATEX and holds the format set.
    for (const plat::DWORD reported : {4u, 18u, 50u}) {
        plat::FakeWave().maxFormatSize = reported;
        // At the 8-bit format's 1-byte frames, 1001 bytes needs no rounding.
        ASSERT_TRUE(Start(1001)) << reported;
        EXPECT_GE(plat::GlobalSize(R().workingFormatMemory), sizeof(plat::WAVEFORMATEX));
        EXPECT_EQ(std::memcmp(R().workingFormat, &eightBit, sizeof eightBit), 0);
        EXPECT_EQ(R().headers[0]->dwBufferLength, 1001u);
        EXPECT_EQ(std::memcmp(&plat::FakeWave().inputOpens.back().format, &eightBit, sizeof eightBit), 0);
        qdDestroyRecorder();
    }
}

TEST_F(RecorderTest, PositionAndPause) {
    EXPECT_EQ(qdGetPosition(), 0u);
    ASSERT_TRUE(Start());
    Record(3);
    // 24000 bytes at 16000 bytes per second.
    EXPECT_EQ(qdGetPosition(), 1500u);
    plat::FakeWave().positionUnit = plat::TIME_BYTES;
    EXPECT_EQ(qdGetPosition(), 1000u);
    // The pause flag turns over on each call, returning 1 when it becomes set and 0 when it
    // clears.
    EXPECT_EQ(qdPauseRecording(), 1);
    EXPECT_EQ(qdPauseRecording(), 0);
    EXPECT_EQ(qdPauseRecording(), 1);
    EXPECT_EQ(qdPauseRecording(), 0);
}

// The flag turns over on every call, recording or not, and a start or a stop keeps it: a recording started
// with the flag set runs all the same, and the next call tells its device to go on.
TEST_F(RecorderTest, ThePauseFlagTurnsOverOnEveryCallAndOutlivesStartAndStop) {
    // Counts the calls of one kind that the fake device has been given.
    const auto told = [](plat::WaveCall call) {
        return std::count_if(plat::FakeWave().calls.begin(), plat::FakeWave().calls.end(),
                             [call](const auto& made) { return made.first == call; });
    };
    // The flag ends up set before the start, yet the recording runs and its first buffer is
    // announced.
    EXPECT_EQ(qdPauseRecording(), 1);
    EXPECT_EQ(qdPauseRecording(), 0);
    EXPECT_EQ(qdPauseRecording(), 1);
    ASSERT_TRUE(Start());
    Record(1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(qdPauseRecording(), 0);
    // One device start comes from Start and one from clearing the flag.
    EXPECT_EQ(told(plat::WaveCall::InStart), 2);
    Record(1);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(qdPauseRecording(), 1);
    EXPECT_EQ(told(plat::WaveCall::InStop), 1);
    // While paused, the fake device records nothing and its Record reports 0.
    EXPECT_EQ(plat::FakeWave().Record(1), 0);

    // Stopped while paused, no device open: the flag still turns, and the next start runs with it cleared.
    qdStopRecording();
    EXPECT_EQ(qdPauseRecording(), 0);
    EXPECT_EQ(qdPauseRecording(), 1);
    qdDestroyRecorder();
    // The destroy kept the flag set, so this call clears it before the next start.
    EXPECT_EQ(qdPauseRecording(), 0);
    ASSERT_TRUE(Start());
    Record(1);
    EXPECT_EQ(notices, 3);
    EXPECT_EQ(qdPauseRecording(), 1);
    EXPECT_EQ(told(plat::WaveCall::InStop), 2);
    // Three device starts in all: the first Start, the resume and the second Start.
    EXPECT_EQ(told(plat::WaveCall::InStart), 3);
}

} // namespace
