// Another program acting on the destination's folder while a run writes: a tool that rewrites the run's
// temporary file by rename, a chmod of the earlier file. The destination then holds exactly the file the
// run wrote, with the rights its owner gave the earlier file last, or the run says where its result is.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"

namespace {

constexpr std::size_t kFrames = 20;

class FolderChanges : public EngineTest {
protected:
    FolderChanges() {
        m_view->codec = Codec("28_8");
        m_view->SetFiles(Write("in.wav", Wave16(FrameSteps(kFrames), 8000)), File("out.qd"));
        m_frame.batchMode = plat::TRUE;
        WriteClip(File("out.qd"), {"Old", "Old Author", "Old Copyright"}, 2, "28_8", std::vector<std::uint8_t>(38, 1));
        m_before = ReadFileBytes(File("out.qd"));
    }
    std::string Temporary() const {
        for (const std::string& name : m_dir.List()) {
            if (name.rfind("tmpenc", 0) == 0) return File(name);
        }
        return {};
    }
    std::vector<std::uint8_t> m_before;
};

// A tool put a rewrite of the run's temporary file under its name (as qdx on the folder would have): that
// file is not taken for the run's, the earlier out.qd stays, and the whole result is kept beside it.
TEST_F(FolderChanges, ARewrittenTemporaryFileIsNotPutInPlace) {
    std::string temporary;
    const std::vector<std::uint8_t> snapshot = {5, 5, 5};
    DuringStepWhen([&] { return m_view->source->GetPosition() > 44 + 320 * 5; },
                   [&] {
                       temporary = Temporary();
                       Write("snapshot", snapshot);
                       std::filesystem::rename(File("snapshot"), temporary);
                   });
    ASSERT_TRUE(Run());
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_EQ(ShownTexts(),
              std::vector<std::string>{"Another program changed a file during the run: " + File("out.qd") +
                                       " stays as it is now, and what was coded is in " + File("out.part.qd") + "."});
    EXPECT_EQ(ReadFileBytes(File("out.qd")), m_before);
    EXPECT_EQ(ReadClip(File("out.part.qd")).dataLength, kFrames * 38u);
    EXPECT_EQ(ReadFileBytes(temporary), snapshot) << "the other program's file stays";
}

// The owner made out.qd private during the run: the new file is private too.
TEST_F(FolderChanges, AChmodDuringTheRunHolds) {
    ASSERT_EQ(::chmod(File("out.qd").c_str(), 0644), 0);
    DuringStepWhen([] { return true; }, [&] { ::chmod(File("out.qd").c_str(), 0600); });
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    struct stat st {};
    ASSERT_EQ(::stat(File("out.qd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, kFrames * 38u);
}

} // namespace
