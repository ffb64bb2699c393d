// A destination in a folder other users may write: another user who swaps the temporary file's name for a
// link while the run writes, and a link another user planted under the destination's name. Neither may
// lead the run's writes onto one of the runner's own files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include "EngineHost.h"
#include "NameSwapper.h"
#include "OpenWatch.h"
#include "RaceOutcome.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "plat/message_box.h"

namespace {

constexpr uid_t kNobody = 65534;
constexpr std::size_t kFrames = 400;

class SharedFolder : public EngineTest {
protected:
    SharedFolder() {
        m_view->codec = Codec("28_8");
        m_frame.batchMode = plat::TRUE;
        m_source = Write("in.wav", Wave16(FrameSteps(kFrames), 8000));
    }

    // A file of the runner's own, where no other user may go.
    TempDir m_mine;
    const std::string m_victim = m_mine.WriteText("precious", "precious");
    std::string m_source;
};

// The other user watches the folder and puts a link to the runner's file in place of each new temporary
// file the moment it appears. The run writes through the descriptor it created the file with: the runner's
// file stays as it was, and a run whose file was taken away says so instead of finishing.
TEST_F(SharedFolder, ASwappedTemporaryNameRedirectsNoWrite) {
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0777), 0);
    RaceOutcome outcome;
    for (; outcome.runs < 10; ++outcome.runs) {
        ClearBoxes();
        m_view->destination.reset();
        std::filesystem::remove(File("out.qd"));
        m_view->SetFiles(m_source, File("out.qd"));
        NameSwapper swapper(m_dir.Path(), "tmpenc", m_victim);
        if (!swapper.Running()) GTEST_SKIP() << "only root can run the other user";
        ASSERT_TRUE(Run());
        outcome.swaps += swapper.Stop();
        if (ReadFileText(m_victim) != "precious") {
            ++outcome.overwritten;
            m_mine.WriteText("precious", "precious");
        }
        const bool finished = m_frame.LastStatus() == IDS_STATUS_FINISHED;
        if (finished &&
            (std::filesystem::is_symlink(File("out.qd")) || ReadClip(File("out.qd")).dataLength != kFrames * 38u)) {
            ++outcome.lost;
        }
        std::filesystem::remove(File("out.qd"));
    }
    outcome.Expect("runs");
}

// In a folder everyone may write (sticky, as the system's temporary folder), another user made the
// destination's name a link to one of the runner's files. The run refuses it with a message.
TEST_F(SharedFolder, ALinkAnotherUserPlantedAtTheDestinationIsNotFollowed) {
    TempDir shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string planted = shared.File("out.qd");
    ASSERT_EQ(::symlink(m_victim.c_str(), planted.c_str()), 0);
    if (::lchown(planted.c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "only root gives links away";
    m_view->SetFiles(m_source, planted);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Will not follow another user's link " + planted + "."});
    EXPECT_NE(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(ReadFileText(m_victim) == "precious") << "the runner's file was replaced";
    EXPECT_EQ(EntryNames(m_mine.Path()), std::vector<std::string>{"precious"});
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(EntryNames(shared.Path()), std::vector<std::string>{"out.qd"});
}

// What another user's link leads to is not opened at all, not even to be looked at: neither when the
// destination is named with the link already there, nor when a run that ends with the link put there in the
// meantime opens its destination again. A clip of the runner's and a device alike.
TEST_F(SharedFolder, NothingALinkAnotherUserPlantedLeadsToIsOpened) {
    TempDir shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string clip = m_mine.File("victim.qd");
    WriteClip(clip, {"Victim", "", ""}, 2, "28_8", std::vector<std::uint8_t>(380, 7), 38);
    const std::string device = m_mine.File("null");
    const bool hasDevice = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    const std::string planted = shared.File("out.qd");
    for (const std::string& victim : {clip, device}) {
        for (const bool whileRunning : {false, true}) {
            SCOPED_TRACE(victim + (whileRunning ? ", planted while the run writes" : ", planted before"));
            if (victim == device && !hasDevice) continue;
            ClearBoxes();
            m_view->destination.reset();
            std::filesystem::remove(planted);
            const auto plant = [&] {
                return ::symlink(victim.c_str(), planted.c_str()) == 0 &&
                       ::lchown(planted.c_str(), kNobody, kNobody) == 0;
            };
            if (!whileRunning && !plant()) GTEST_SKIP() << "only root gives links away";
            m_view->output.onPosition = [&](int) {
                if (whileRunning && !std::filesystem::is_symlink(planted)) plant();
            };
            OpenWatch watch(victim);
            ASSERT_TRUE(watch.Watching());
            m_view->SetFiles(m_source, planted);
            ASSERT_TRUE(Run());
            EXPECT_EQ(watch.Opens(), 0);
            EXPECT_NE(m_frame.LastStatus(), IDS_STATUS_FINISHED);
            if (!whileRunning) {
                EXPECT_EQ(ShownTexts(),
                          std::vector<std::string>{"Will not follow another user's link " + planted + "."});
            }
            EXPECT_TRUE(std::filesystem::is_symlink(planted));
        }
    }
    EXPECT_EQ(ReadClip(clip).title, "Victim");
}

// Another user's link among the destination's folders, in a folder everyone may write, is refused as one at
// its end is: nothing is written into the folder it leads to.
TEST_F(SharedFolder, ALinkAnotherUserPlantedOnTheWayIsNotFollowed) {
    TempDir shared;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    ASSERT_EQ(::symlink(m_mine.Path().c_str(), shared.File("sub").c_str()), 0);
    if (::lchown(shared.File("sub").c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "only root gives links away";
    const std::string destination = shared.File("sub/out.qd");
    m_view->SetFiles(m_source, destination);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Will not follow another user's link " + destination + "."});
    EXPECT_NE(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(EntryNames(m_mine.Path()), std::vector<std::string>{"precious"});
}

} // namespace
