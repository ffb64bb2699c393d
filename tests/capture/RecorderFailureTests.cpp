// Failures of a start, each shown in one box with the caption "Error", leaving the recorder idle with its
// memory released; a queueing failure while recording; destroying while recording, a device that will not
// give its buffers back, a start after a stop, and an owner window that goes away.
#include <functional>

#include "RecorderFixture.h"

namespace {

struct StartFailure {
    const char* name;
    std::function<void()> arrange;
    const char* box;
};

// Block numbers of the start's allocations and locks: the format, then 64 headers, then 64 buffers.
constexpr int kFirstHeaderBlock = 2;
constexpr int kFirstBufferBlock = 2 + kRecorderSlots;

TEST_F(RecorderTest, EveryFailedStartShowsOneBoxAndLeavesNothingBehind) {
    using plat::FakeWave;
    using plat::WaveCall;
    const StartFailure cases[] = {
        {"no device", [] { FakeWave().inputDevices = 0; }, "No wave audio recording devices found."},
        {"format size", [] { FakeWave().FailNext(WaveCall::AcmMetrics, plat::MMSYSERR_ERROR); },
         "Error getting the max compression format size."},
        {"format block",
         [] {
             plat::InjectGlobalMemoryFaults({1, 0});
         },
         "Error allocating local memory for WaveFormatEx structure."},
        {"format lock",
         [] {
             plat::InjectGlobalMemoryFaults({0, 1});
         },
         "Error locking WaveFormatEx memory."},
        {"header block",
         [] {
             plat::InjectGlobalMemoryFaults({kFirstHeaderBlock + 10, 0});
         },
         "Error allocating wave header memory."},
        {"header lock",
         [] {
             plat::InjectGlobalMemoryFaults({0, kFirstHeaderBlock + 5});
         },
         "Couldn't lock header memory for recording."},
        {"buffer block",
         [] {
             plat::InjectGlobalMemoryFaults({kFirstBufferBlock + 3, 0});
         },
         "Error allocating wave buffer memory."},
        {"buffer lock",
         [] {
             plat::InjectGlobalMemoryFaults({0, kFirstBufferBlock + 63});
         },
         "Couldn't lock wave buffer memory for recording."},
        {"format refused", [] { FakeWave().acceptsInput = [](const plat::WAVEFORMATEX&) { return false; }; },
         "Selected format not supported. Could not open the input device for recording."},
        {"device busy", [] { FakeWave().FailNext(WaveCall::InOpen, plat::MMSYSERR_ALLOCATED); },
         "Could not open the input device for recording."},
        {"prepare", [] { FakeWave().FailNext(WaveCall::InPrepare, plat::MMSYSERR_NOMEM); },
         "Error preparing header for recording."},
        {"device start", [] { FakeWave().FailNext(WaveCall::InStart, plat::MMSYSERR_ERROR); },
         "Error starting wave record."},
        {"first queue", [] { FakeWave().FailNext(WaveCall::InAddBuffer, plat::MMSYSERR_NOMEM); },
         "Error adding bufffer: 7"},
        {"third queue",
         [] {
             FakeWave().Script(WaveCall::InAddBuffer, {0, 0, plat::MMSYSERR_INVALPARAM});
         },
         "Error adding bufffer: 11"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWave().Reset();
        plat::RecordedMessageBoxes().Clear();
        c.arrange();
        EXPECT_FALSE(Start());
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_FALSE(R().started);
        EXPECT_EQ(R().notifier, nullptr);
        EXPECT_EQ(plat::GlobalBlocksHeld(), baseline);
        EXPECT_EQ(FakeWave().OpenDevices(), 0);
        plat::InjectGlobalMemoryFaults({});

        // The recorder is idle again: the next start goes through.
        FakeWave().Reset();
        EXPECT_TRUE(Start());
        qdDestroyRecorder();
    }
}

TEST_F(RecorderTest, AQueueingFailureWhileRecordingIsShownOnce) {
    ASSERT_TRUE(Start());
    plat::FakeWave().FailAlways(plat::WaveCall::InAddBuffer, plat::MMSYSERR_NOMEM);
    Record(1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    // The buffers that the reset gave back arrive too; none of them is queued again.
    Pump();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error adding bufffer: 7"});
    EXPECT_TRUE(R().started);
    qdStopRecording();
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(RecorderTest, DestroyWhileRecordingStopsTheDeviceFirst) {
    ASSERT_TRUE(Start());
    Record(2);
    qdDestroyRecorder();
    EXPECT_FALSE(R().started);
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(plat::GlobalBlocksHeld(), baseline);
    for (int i = 0; i < kRecorderSlots; ++i) {
        EXPECT_EQ(R().ring[static_cast<std::size_t>(i)].data, nullptr);
        EXPECT_EQ(State(i), RECSLOT_FREE);
    }
    // A second destroy frees nothing twice.
    qdDestroyRecorder();
    EXPECT_EQ(plat::GlobalBlocksHeld(), baseline);
}

TEST_F(RecorderTest, BuffersTheDeviceStillHoldsAreNeverFreed) {
    ASSERT_TRUE(Start());
    plat::FakeWave().FailAlways(plat::WaveCall::InReset, plat::MMSYSERR_ERROR);
    qdDestroyRecorder();
    // Three buffers and their headers are still at the device.
    EXPECT_EQ(plat::FakeWave().QueuedInputBuffers(), 3);
    EXPECT_EQ(plat::GlobalBlocksHeld() - baseline, 6);
    EXPECT_EQ(R().ring[1].state, RECSLOT_QUEUED);
    EXPECT_NE(R().ring[1].data, nullptr);

    plat::FakeWave().FailAlways(plat::WaveCall::InReset, 0);
    qdDestroyRecorder();
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(plat::GlobalBlocksHeld(), baseline);
}

TEST_F(RecorderTest, AStartAfterAStopWithoutDestroyLeaksNothing) {
    ASSERT_TRUE(Start());
    Record(2);
    qdStopRecording();
    ASSERT_TRUE(Start(4000));
    EXPECT_EQ(plat::GlobalBlocksHeld() - baseline, kRecordingBlocks);
    EXPECT_EQ(plat::GlobalSize(R().ring[0].memory), 4000u);
    EXPECT_EQ(State(0), RECSLOT_QUEUED);
    EXPECT_EQ(State(5), RECSLOT_FREE);
}

TEST_F(RecorderTest, NoNoticeGoesToAnOwnerThatIsGone) {
    ASSERT_TRUE(Start());
    Record(1);
    // The notifier is the owner's: it goes first, and the device with it.
    plat::DestroyWindow(owner);
    EXPECT_EQ(R().notifier, nullptr);
    EXPECT_EQ(R().owner, nullptr);
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_EQ(plat::FakeWave().Record(1), 0);
    Pump();
    EXPECT_EQ(notices, 1);
    qdStopRecording();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(RecorderTest, AnOwnerThatDoesNotExistFailsTheStart) {
    const auto missing = reinterpret_cast<plat::HWND>(static_cast<std::uintptr_t>(0x7fff0));
    EXPECT_FALSE(qdStartRecording(missing, kNotice, kBlockBytes));
    EXPECT_FALSE(R().started);
}

} // namespace
