// A destination that already exists: the questions, batch mode, the file-exists dialog and its description
// choice; a destination whose run failed is left as it was; the new file's access rights, and how it reaches
// the disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "EngineHost.h"
#include "FileSizeLimit.h"
#include "RunFiles.h"
#include "SecondGroup.h"
#include "SyncSpy.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "sources/FileExistsDlg.h"

namespace {

constexpr uid_t kNobody = 65534;

class ExistingDestination : public EngineTest {
protected:
    ExistingDestination() {
        m_view->codec = Codec("28_8");
        m_view->SetFiles(Write("in.wav", Wave16(FrameSteps(20), 8000)), File("out.qd"));
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& box : plat::RecordedMessageBoxes().shown) out.push_back(box.caption);
        return out;
    }
};

TEST_F(ExistingDestination, AnotherKindOfFileIsReplacedOnlyWhenTheUserSaysYes) {
    const std::vector<std::uint8_t> text(100, 'x');
    Write("out.qd", text);
    plat::RecordedMessageBoxes().answers = {plat::IDNO};
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{LoadString(IDS_REPLACE_DESTINATION)});
    EXPECT_EQ(Captions(), std::vector<std::string>{LoadString(IDS_APP_TITLE)});
    EXPECT_EQ(ReadFileBytes(File("out.qd")), text);
    EXPECT_FALSE(m_frame.encoding);

    ClearBoxes();
    plat::RecordedMessageBoxes().answers = {plat::IDYES};
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts().size(), 1u);
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, 20u * 38u);
}

TEST_F(ExistingDestination, BatchModeReplacesWithoutAsking) {
    Write("out.qd", std::vector<std::uint8_t>(100, 'x'));
    m_frame.batchMode = plat::TRUE;
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, 20u * 38u);
}

// A damaged WAV file has shown its message when the destination was opened; it is still asked about.
TEST_F(ExistingDestination, AFileThatHasHadItsMessageIsNotReplacedUnasked) {
    auto damaged = Wave16(FrameSteps(2), 8000);
    damaged.resize(damaged.size() - 100); // the data chunk claims more than the file holds
    Write("out.qd", damaged);
    plat::RecordedMessageBoxes().answers = {plat::IDOK, plat::IDNO};
    ASSERT_TRUE(Run());
    const std::vector<std::string> expected{LoadString(IDS_WRONG_LENGTH), LoadString(IDS_REPLACE_DESTINATION)};
    EXPECT_EQ(ShownTexts(), expected);
    EXPECT_EQ(ReadFileBytes(File("out.qd")), damaged);
}

TEST_F(ExistingDestination, ACompressedFileAsksThroughTheDialog) {
    const std::vector<std::uint8_t> frames(380, 7);
    WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8", frames);
    const auto before = ReadFileBytes(File("out.qd"));
    int shown = 0;
    SetFileExistsPresenter([&](CFileExistsDlg& dialog) {
        ++shown;
        // Same description, same codec: the plain question.
        EXPECT_FALSE(dialog.ShowsCompression());
        EXPECT_FALSE(dialog.ShowsDescription());
        EXPECT_FALSE(dialog.ShowsContentsChoice());
        EXPECT_EQ(dialog.m_prompt, LoadString(IDS_REPLACE_EXISTING));
        EXPECT_EQ(dialog.m_path, File("out.qd"));
        EXPECT_EQ(dialog.GetParent(), m_view.get());
        return plat::IDCANCEL;
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(ReadFileBytes(File("out.qd")), before);
    EXPECT_FALSE(m_frame.encoding);
}

TEST_F(ExistingDestination, TheDescriptionChoiceDecidesWhatTheNewFileCarries) {
    for (const int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        m_view->destination.reset();
        m_view->description = {"New Title", "New Author", "New Copyright", plat::FALSE, plat::TRUE};
        WriteClip(File("out.qd"), {"Old Title", "Old Author", "Old Copyright"}, 1, "lpcJ",
                  std::vector<std::uint8_t>(200, 3), 20);
        std::string compression;
        SetFileExistsPresenter([&](CFileExistsDlg& dialog) {
            EXPECT_TRUE(dialog.ShowsDescription());
            EXPECT_TRUE(dialog.DescriptionChoiceMoved());
            EXPECT_EQ(dialog.m_title, "Old Title");
            compression = dialog.m_compressionName;
            dialog.m_descriptionChoice = choice;
            return plat::IDOK;
        });
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        // The old file was made with flavor 1: its codec's name shows.
        ASSERT_NE(Delivered(), nullptr);
        EXPECT_EQ(compression, Delivered()->GetName());
        const auto clip = ReadClip(File("out.qd"));
        EXPECT_EQ(clip.flavor, 2);
        EXPECT_EQ(clip.title, choice == 0 ? "Old Title" : "New Title");
        EXPECT_EQ(clip.copyright, choice == 0 ? "Old Copyright" : "New Copyright");
        EXPECT_EQ(m_view->description.title, choice == 0 ? "Old Title" : "New Title");
    }
}

// A codec plug-in replaced on disk by one of another flavor fails its encoder's start: the run ends before
// the destination was started, and the existing file keeps every byte.
TEST_F(ExistingDestination, AStartThatFailsLeavesTheExistingFileAsItWas) {
    WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8", std::vector<std::uint8_t>(380, 9));
    const auto before = ReadFileBytes(File("out.qd"));
    SetFileExistsPresenter([](CFileExistsDlg&) { return plat::IDOK; });
    InstallTestCodec(m_plugins.Path(), "codec_flavor7", "qd3228_8.so");
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{LoadString(IDS_NO_ENCODER)});
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_EQ(ReadFileBytes(File("out.qd")), before);
}

// The new file is written under a name of its own and takes the destination's place when the run ends: a
// failed write leaves the previous file with every byte, and nothing of the run behind.
TEST_F(ExistingDestination, AFailedWriteLeavesThePreviousFileAsItWas) {
    WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8", std::vector<std::uint8_t>(3800, 9));
    const auto before = ReadFileBytes(File("out.qd"));
    m_frame.batchMode = plat::TRUE;
    {
        const FileSizeLimit limit(400);
        ASSERT_TRUE(Run());
    }
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    const auto shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Could not write file " + File("out.qd") + ".");
    EXPECT_EQ(ReadFileBytes(File("out.qd")), before);
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"in.wav", "out.qd"}));
}

// A run the user stops still ends: its finished file replaces the previous one.
TEST_F(ExistingDestination, AStoppedRunReplacesThePreviousFileWithWhatItWrote) {
    WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8", std::vector<std::uint8_t>(3800, 9));
    m_frame.batchMode = plat::TRUE;
    DuringStepWhen([&] { return m_view->source->GetPosition() > 44 + 320 * 5; }, [&] { m_frame.OnStopEncoding(); });
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_TRUE(ShownTexts().empty());
    const auto clip = ReadClip(File("out.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_LT(clip.dataLength, 20u * 38u);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"in.wav", "out.qd"}));
}

// A finished file takes its name as every program's does: it reaches the disk while the name still holds
// the earlier file, and the folder's entry once the name holds the new one, so that after a power cut the
// name holds one of the two whole.
TEST_F(ExistingDestination, TheNewFileReachesTheDiskBeforeItTakesTheName) {
    WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8", std::vector<std::uint8_t>(3800, 9));
    const std::uint64_t before = InodeOf(File("out.qd"));
    m_frame.batchMode = plat::TRUE;
    SyncSpy spy;
    spy.Watch(File("out.qd"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    const std::uint64_t after = InodeOf(File("out.qd"));
    ASSERT_NE(after, before);
    const std::vector<SyncCall> calls = spy.Calls();
    const auto fileSync = std::find_if(calls.begin(), calls.end(), [&](const SyncCall& c) { return c.inode == after; });
    ASSERT_NE(fileSync, calls.end()) << "the new file was never synced";
    EXPECT_EQ(fileSync->watchedInode, before);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const SyncCall& c) {
        return c.directory && c.inode == InodeOf(m_dir.Path()) && c.watchedInode == after;
    })) << "the folder was not synced after the name";
}

// A new file that cannot be brought to the disk is a failed write, whether it is to replace the earlier
// file or to be kept as a part beside it: the earlier file stays as it was, and nothing of the run is left.
TEST_F(ExistingDestination, ANewFileThatCannotReachTheDiskIsAFailedWrite) {
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "a part kept after a signal" : "a finished run");
        ClearBoxes();
        m_view->destination.reset();
        m_frame.endingProgram = plat::FALSE;
        WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8",
                  std::vector<std::uint8_t>(3800, 9));
        const auto before = ReadFileBytes(File("out.qd"));
        m_frame.batchMode = plat::TRUE;
        if (signal) {
            DuringStepWhen([&] { return m_view->source->GetPosition() > 44 + 320 * 5; },
                           [&] {
                               m_frame.endingProgram = plat::TRUE;
                               m_frame.OnStopEncoding();
                           });
        }
        SyncSpy spy;
        spy.FailFiles(EIO);
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not write file " + File("out.qd") + "."});
        EXPECT_EQ(ReadFileBytes(File("out.qd")), before);
        EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"in.wav", "out.qd"}));
    }
}

// The new file keeps the access rights, the owner (where the user may give it) and the group of the one it
// replaces; where none was, it gets those of a fresh file. Until it is complete it is the runner's alone: a
// descriptor another user opened meanwhile would outlive any narrowing afterwards.
TEST_F(ExistingDestination, TheNewFileHasTheRightsOwnerAndGroupOfTheOldOneOrOfAFreshFile) {
    const std::optional<gid_t> group = SecondGroup();
    const bool root = ::geteuid() == 0;
    const struct {
        int oldMode; // -1: no file before
        mode_t umask;
        unsigned expected;
        bool givenAway; // the old file has a second group of this user (and, for root, another owner)
    } cases[] = {{0604, 022, 0604, false}, {-1, 022, 0644, false},   {-1, 002, 0664, false},
                 {-1, 077, 0600, false},   {0600, 022, 0600, false}, {0640, 022, 0640, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.givenAway && !group) continue; // no second group to give
        m_view->destination.reset();
        std::filesystem::remove(File("out.qd"));
        if (c.oldMode >= 0) {
            WriteClip(File("out.qd"), {"A Title", "An Author", "A Copyright"}, 2, "28_8",
                      std::vector<std::uint8_t>(38, 1));
            ASSERT_EQ(::chmod(File("out.qd").c_str(), static_cast<mode_t>(c.oldMode)), 0);
            if (c.givenAway) {
                ASSERT_EQ(::chown(File("out.qd").c_str(), root ? kNobody : static_cast<uid_t>(-1), *group), 0);
            }
        }
        m_frame.batchMode = plat::TRUE;
        struct stat written {};
        DuringStepWhen([] { return true; },
                       [&] {
                           for (const std::string& name : m_dir.List()) {
                               if (name.rfind("tmpenc", 0) == 0) ::stat(File(name).c_str(), &written);
                           }
                       });
        const mode_t saved = ::umask(c.umask);
        const bool ended = Run();
        ::umask(saved);
        ASSERT_TRUE(ended);
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        EXPECT_EQ(written.st_mode & 07777, 0600u) << "while it was written";
        EXPECT_EQ(written.st_uid, ::geteuid()) << "while it was written";
        struct stat st {};
        ASSERT_EQ(::stat(File("out.qd").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        if (c.givenAway) {
            EXPECT_EQ(st.st_gid, *group);
            EXPECT_EQ(st.st_uid, root ? kNobody : ::geteuid());
        }
        EXPECT_EQ(ReadClip(File("out.qd")).dataLength, 20u * 38u);
    }
}

} // namespace
