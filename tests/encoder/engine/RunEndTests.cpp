// How a run ends: a stop in the middle, and runs whose reading, writing or finishing failed, which end with
// status 133 and the failure's one message.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>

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

    // A case of a table starts with an empty folder and no file objects, in batch mode.
    void StartCase() {
        for (const std::string& name : m_dir.List()) std::filesystem::remove(File(name));
        ClearBoxes();
        m_view->source.reset();
        m_view->destination.reset();
        m_frame.batchMode = plat::TRUE;
        m_frame.endingProgram = plat::FALSE;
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
    // What was coded before the failure is no file of the source.
    EXPECT_EQ(m_dir.List(), std::vector<std::string>{"in.wav"});
}

TEST_F(RunEnd, AFailedWriteEndsTheRunTerminated) {
    {
        const FileSizeLimit limit(8000);
        ASSERT_TRUE(Run());
    }
    ExpectTerminatedWith(IDS_CANNOT_WRITE_FILE);
    EXPECT_NE(ShownTexts()[0].find(File("out.qd")), std::string::npos);
    EXPECT_EQ(m_dir.List(), std::vector<std::string>{"in.wav"});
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

// What a run that did not complete leaves: a failed one nothing under the destination's name; one that the
// ending program stopped the file there as it was and its part beside it (or under the name, where none
// stood); one the user stopped, what was coded in the file's place, as a finished run does, except that a
// source is rewritten only by a complete run.
TEST_F(RunEnd, ARunThatDidNotCompleteLeavesTheFilesAsItsEndDecides) {
    enum class End { kWriteFails, kReadFails, kUserStop, kSignal };
    enum class Left { kNothing, kEarlier, kPart };
    struct Case {
        const char* what;
        End end;
        std::vector<std::string> earlier; // files there before the run
        bool sameFile;                    // in.qd rewritten in place
        Left underName;
        std::string partBeside; // the name the part is kept under, when beside
    };
    const Case cases[] = {
        {"a write fails", End::kWriteFails, {}, false, Left::kNothing, ""},
        {"a write fails, earlier file", End::kWriteFails, {"out.qd"}, false, Left::kEarlier, ""},
        {"a read fails", End::kReadFails, {}, false, Left::kNothing, ""},
        {"a read fails, earlier file", End::kReadFails, {"out.qd"}, false, Left::kEarlier, ""},
        {"the user stops", End::kUserStop, {}, false, Left::kPart, ""},
        {"the user stops, earlier file", End::kUserStop, {"out.qd"}, false, Left::kPart, ""},
        {"a signal stops", End::kSignal, {}, false, Left::kPart, ""},
        {"a signal stops, earlier file", End::kSignal, {"out.qd"}, false, Left::kEarlier, "out.part.qd"},
        {"a signal stops, earlier part",
         End::kSignal,
         {"out.qd", "out.part.qd"},
         false,
         Left::kEarlier,
         "out.part2.qd"},
        {"the user stops a rewrite", End::kUserStop, {}, true, Left::kEarlier, ""},
        {"a signal stops a rewrite", End::kSignal, {}, true, Left::kEarlier, "in.part.qd"},
    };
    const std::string directory = std::filesystem::canonical(m_dir.Path()).string();
    // No drawing of the source, which would read it before the run.
    m_frame.displayOff = plat::TRUE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartCase();
        const std::string target = c.sameFile ? "in.qd" : "out.qd";
        if (c.sameFile) {
            WriteClip(File("in.qd"), {"Old", "", ""}, 2, "28_8", std::vector<std::uint8_t>(kFrames * 38, 5));
            m_view->SetFiles(File("in.qd"), File("in.qd"));
        } else {
            Write("in.wav", Wave16(FrameSteps(kFrames), 8000));
            m_view->SetFiles(File("in.wav"), File("out.qd"));
        }
        for (const std::string& name : c.earlier) {
            WriteClip(File(name), {"Old", "", ""}, 2, "28_8", std::vector<std::uint8_t>(760, 7));
        }
        const std::vector<std::uint8_t> before = m_dir.Read(target);
        m_view->makeSource = nullptr;
        if (c.end == End::kReadFails) {
            m_view->makeSource = [](const std::string& path, CAudioFileOwner* owner) {
                return std::make_unique<FailingSource>(path, owner, 44 + 320 * 100);
            };
        }
        if (c.end == End::kUserStop || c.end == End::kSignal) {
            DuringStepWhen([&] { return m_view->source->GetPosition() > static_cast<std::int32_t>(kFrames * 8); },
                           [&] {
                               m_frame.endingProgram = c.end == End::kSignal ? plat::TRUE : plat::FALSE;
                               m_frame.OnStopEncoding();
                           });
        }
        {
            std::optional<FileSizeLimit> limit;
            if (c.end == End::kWriteFails) limit.emplace(8000);
            ASSERT_TRUE(Run());
        }
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        std::vector<std::string> left = {c.sameFile ? "in.qd" : "in.wav"};
        for (const std::string& name : c.earlier) left.push_back(name);
        if (c.underName == Left::kPart || !c.partBeside.empty()) {
            left.push_back(c.partBeside.empty() ? target : c.partBeside);
        }
        std::sort(left.begin(), left.end());
        left.erase(std::unique(left.begin(), left.end()), left.end());
        EXPECT_EQ(m_dir.List(), left) << "nothing under a temporary name";
        if (c.underName == Left::kEarlier) {
            EXPECT_EQ(m_dir.Read(target), before);
        }
        const std::string part = c.underName == Left::kPart ? target : c.partBeside;
        if (!part.empty()) {
            const ClipContents clip = ReadClip(File(part));
            ASSERT_TRUE(clip.opened) << part;
            EXPECT_GT(clip.dataLength, 0u);
            EXPECT_EQ(clip.data.size(), clip.dataLength);
        }
        const std::vector<std::string> shown = ShownTexts();
        if (c.partBeside.empty()) {
            EXPECT_EQ(shown.size(), c.end == End::kWriteFails || c.end == End::kReadFails ? 1u : 0u);
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{"The run was stopped: the earlier file stays as it was, and "
                                                      "what was coded is in " +
                                                      directory + "/" + c.partBeside + "."});
        }
    }
}

// A part that the ending program keeps beside an earlier file: a name too long for a part name gets a
// shorter stem; where no part name can be had (every one taken, or none that the folder takes), the part
// stays under its temporary name. The message names where it is in full, though the destination was given
// relative (cut, as every message, at the box's length).
TEST_F(RunEnd, APartIsKeptWhereTheMessageSays) {
    const std::string directory = std::filesystem::canonical(m_dir.Path()).string();
    const std::string longStem(248, 'o');
    const struct {
        const char* what;
        std::string target;
        int partsTaken;
        std::string kept; // where the part is; empty: under its temporary name
    } cases[] = {
        {"every part name taken", "out.qd", 100, ""},
        {"a name of 251 bytes", longStem + ".qd", 0, longStem.substr(0, 247) + ".part.qd"},
        {"an extension too long for any part name", "o." + std::string(250, 'x'), 0, ""},
    };
    m_frame.displayOff = plat::TRUE;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartCase();
        Write("in.wav", Wave16(FrameSteps(kFrames), 8000));
        WriteClip(File(c.target), {"Old", "", ""}, 2, "28_8", std::vector<std::uint8_t>(760, 7));
        for (int n = 1; n <= c.partsTaken; ++n) {
            m_dir.WriteText("out.part" + (n > 1 ? std::to_string(n) : std::string()) + ".qd", "taken");
        }
        const std::vector<std::uint8_t> earlier = m_dir.Read(c.target);
        m_view->SetFiles(File("in.wav"), c.target);
        DuringStepWhen([&] { return m_view->source->GetPosition() > static_cast<std::int32_t>(kFrames * 8); },
                       [&] {
                           m_frame.endingProgram = plat::TRUE;
                           m_frame.OnStopEncoding();
                       });
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        EXPECT_TRUE(m_view->engine.IsTerminated());
        EXPECT_EQ(m_dir.Read(c.target), earlier);
        std::string kept = c.kept;
        if (kept.empty()) {
            const std::vector<std::string> names = m_dir.List();
            const auto temporary = std::find_if(names.begin(), names.end(),
                                                [](const std::string& name) { return name.rfind("tmpenc", 0) == 0; });
            ASSERT_NE(temporary, names.end()) << "the part is not under its temporary name";
            kept = *temporary;
        }
        EXPECT_GT(ReadClip(File(kept)).dataLength, 0u);
        const std::string message = "The run was stopped: the earlier file stays as it was, and what was coded is in " +
                                    directory + "/" + kept + ".";
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{message.substr(0, 255)});
        EXPECT_EQ(m_dir.List().size(), 3u + static_cast<std::size_t>(c.partsTaken));
    }
    std::filesystem::current_path(before);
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
