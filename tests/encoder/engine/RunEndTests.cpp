// How a run ends: a stop in the middle, and runs whose reading, writing or finishing failed, which end with
// status 133 and the failure's one message.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include "EngineHost.h"
#include "FileSizeLimit.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

// A WAV source whose reads fail once they reach failAt bytes, as a failing disk would.
class FailingSource : public CAudioFile {
public:
    FailingSource(const std::string& path, CAudioFileOwner* owner, std::int32_t failAt)
            : CAudioFile(path.c_str(), owner, plat::FALSE), m_failAt(failAt) {}
    int Read(void* buffer, int bytes) override {
        if (GetPosition() < m_failAt) return CAudioFile::Read(buffer, bytes);
        m_endOfData = plat::TRUE;
        return -1;
    }

private:
    std::int32_t m_failAt;
};

class RunEnd : public EngineTest {
protected:
    RunEnd() {
        m_view->codec = Codec("28_8");
        m_view->SetFiles(Write("in.wav", Wave16(FrameSteps(kFrames), 8000)), File("out.qd"));
    }
    // A run that ended without completing, with the one message given.
    void ExpectTerminatedWith(std::uint32_t message) {
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        EXPECT_TRUE(m_view->engine.IsTerminated());
        EXPECT_FALSE(m_view->engine.IsEncoding());
        EXPECT_FALSE(m_frame.encoding);
        EXPECT_FALSE(m_frame.stopRequested);
        const auto shown = ShownTexts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, 10), std::string(LoadString(message)).substr(0, 10));
    }

    static constexpr std::size_t kFrames = 500;
};

TEST_F(RunEnd, AStopInTheMiddleFinishesWhatWasWritten) {
    m_frame.errorCorrection = plat::TRUE;
    m_frame.batchMode = plat::TRUE;
    const auto half = static_cast<std::int32_t>(kFrames * 320 / 4);
    DuringStepWhen([&] { return m_view->source->GetPosition() > half; }, [&] { m_frame.OnStopEncoding(); });
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_TRUE(ShownTexts().empty());
    // A batch run that the user stopped keeps the main window.
    EXPECT_FALSE(m_frame.batchMode);
    const auto clip = ReadClip(File("out.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.interleaved, 1);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_LT(clip.dataLength, kFrames * 38);
    // The last group completed with coded silence.
    EXPECT_EQ(clip.dataLength % 2736, 0u);
    EXPECT_EQ(clip.chunkTable.size(), 2u);
    // The output panel shows the finished file; the run's fields are gone.
    EXPECT_EQ(m_view->output.position, -1);
    EXPECT_FALSE(m_view->output.HasField("Complete:"));
    EXPECT_FALSE(m_view->input.HasField("Current Position:"));
    EXPECT_TRUE(m_view->output.HasField("Encoding Time:"));
}

TEST_F(RunEnd, AFailedReadEndsTheRunTerminated) {
    m_frame.displayOff = plat::TRUE;
    m_view->makeSource = [](const std::string& path, CAudioFileOwner* owner) {
        return std::make_unique<FailingSource>(path, owner, 44 + 320 * 100);
    };
    ASSERT_TRUE(Run());
    ExpectTerminatedWith(IDS_CANNOT_READ_FILE);
    const auto clip = ReadClip(File("out.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.dataLength, 100u * 38u);
}

TEST_F(RunEnd, AFailedWriteEndsTheRunTerminated) {
    {
        const FileSizeLimit limit(8000);
        ASSERT_TRUE(Run());
    }
    ExpectTerminatedWith(IDS_CANNOT_WRITE_FILE);
    EXPECT_NE(ShownTexts()[0].find(File("out.qd")), std::string::npos);
    const auto clip = ReadClip(File("out.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_LT(clip.dataLength, 8000u);
    EXPECT_EQ(clip.dataLength % 38, 0u);
}

TEST_F(RunEnd, AFailedHeaderEndsTheRunAtItsStart) {
    {
        const FileSizeLimit limit(4);
        ASSERT_TRUE(Run());
    }
    ExpectTerminatedWith(IDS_CANNOT_WRITE_FILE);
}

TEST_F(RunEnd, AFailedFinishingStepEndsTheRunTerminated) {
    ASSERT_TRUE(Run());
    ASSERT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    const auto complete = std::filesystem::file_size(File("out.qd"));
    m_view->destination.reset();
    std::filesystem::remove(File("out.qd"));
    {
        // Room for every block, not for the chunk table (8 bytes and two entries of 8).
        const FileSizeLimit limit(complete - 24);
        ASSERT_TRUE(Run());
    }
    ExpectTerminatedWith(IDS_CANNOT_WRITE_FILE);
}

TEST_F(RunEnd, TheMainWindowClosesOnceARunHasEnded) {
    m_view->closeWhenStopped = plat::TRUE;
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.closesPosted, 1);
    EXPECT_EQ(m_view->focused.back(), 1011);
}

// A source that another program cuts short while the run reads it: the read that stops before the data end
// its header gave ends the run terminated, with the read's message.
TEST_F(RunEnd, ASourceCutShortDuringTheRunEndsItTerminated) {
    WriteClip(File("in.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8",
              std::vector<std::uint8_t>(kFrames * 38, 5));
    for (const char* name : {"in.wav", "in.qd"}) {
        SCOPED_TRACE(name);
        ClearBoxes();
        m_view->source.reset();
        m_view->destination.reset();
        std::filesystem::remove(File("out.qd"));
        m_view->SetFiles(File(name), File("out.qd"));
        const auto size = std::filesystem::file_size(File(name));
        DuringStepWhen([&] { return static_cast<std::uintmax_t>(m_view->source->GetPosition()) > size / 4; },
                       [&] { std::filesystem::resize_file(File(name), size / 2); });
        ASSERT_TRUE(Run());
        ExpectTerminatedWith(IDS_CANNOT_READ_FILE);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not read file " + File(name) + "."});
    }
}

} // namespace
