// Re-encoding a compressed file onto itself: recognised by device and inode, written to a uniquely named
// temporary file beside it, put in its place by one rename, and the source untouched until then.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "sources/FileExistsDlg.h"

namespace {

class SameFile : public EngineTest {
protected:
    SameFile() {
        m_view->codec = Codec("28_8");
        m_view->description = {"Rewritten", "New Author", "New Copyright", plat::FALSE, plat::TRUE};
        WriteClip(File("talk.qd"), {"Old", "Old Author", "Old Copyright"}, 2, "28_8", Frames(kFrames));
        m_original = ReadFileBytes(File("talk.qd"));
        // A file of the old fixed temporary name is somebody else's and stays as it is.
        Write("tmpenc.tmp", {1, 2, 3});
    }
    static std::vector<std::uint8_t> Frames(std::size_t n) {
        std::vector<std::uint8_t> out;
        for (std::size_t f = 0; f < n; ++f) out.insert(out.end(), 38, static_cast<std::uint8_t>(f * 7));
        return out;
    }
    static ino_t Inode(const std::string& path) {
        struct stat s {};
        return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
    }
    // Nothing but the test's own files is left in the directory.
    void ExpectNoTemporaryLeft() {
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "talk.qd" || name == "tmpenc.tmp" || name == "link.qd" || name == "TALK.qd") << name;
        }
        EXPECT_EQ(ReadFileBytes(File("tmpenc.tmp")), (std::vector<std::uint8_t>{1, 2, 3}));
    }

    static constexpr std::size_t kFrames = 3000;
    std::vector<std::uint8_t> m_original;
};

TEST_F(SameFile, AnotherSpellingOfThePathRewritesTheFileInPlace) {
    std::filesystem::create_symlink(File("talk.qd"), File("link.qd"));
    std::filesystem::permissions(File("talk.qd"), std::filesystem::perms(0640));
    const ino_t before = Inode(File("talk.qd"));
    m_view->SetFiles(File("talk.qd"), File("link.qd"));
    plat::RecordedMessageBoxes().answers = {plat::IDYES};
    ASSERT_TRUE(Run());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{LoadString(IDS_CHANGE_SOURCE_DESCRIPTION)});
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    const auto clip = ReadClip(File("talk.qd"));
    EXPECT_EQ(clip.title, "Rewritten");
    EXPECT_EQ(clip.data, Frames(kFrames));
    // A new file with the old one's access rights took its place; the link still leads to it.
    EXPECT_NE(Inode(File("talk.qd")), before);
    EXPECT_EQ(std::filesystem::status(File("talk.qd")).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(std::filesystem::is_symlink(File("link.qd")));
    EXPECT_EQ(ReadClip(File("link.qd")).title, "Rewritten");
    ExpectNoTemporaryLeft();
    // Both objects are open again on the new file.
    EXPECT_EQ(m_view->source->GetState(), CAudioFile::kCompressed);
    EXPECT_EQ(m_view->source->GetTitle(), "Rewritten");
}

TEST_F(SameFile, NamesThatDifferOnlyInCaseAreTwoFiles) {
    WriteClip(File("TALK.qd"), {"Rewritten", "New Author", "New Copyright"}, 2, "28_8", Frames(3));
    m_view->SetFiles(File("talk.qd"), File("TALK.qd"));
    int dialogs = 0;
    SetFileExistsPresenter([&](CFileExistsDlg&) {
        ++dialogs;
        return plat::IDOK;
    });
    ASSERT_TRUE(Run());
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(ReadFileBytes(File("talk.qd")), m_original);
    EXPECT_EQ(ReadClip(File("TALK.qd")).data, Frames(kFrames));
}

TEST_F(SameFile, TheUserCanKeepTheFileAsItIs) {
    m_view->SetFiles(File("talk.qd"), File("talk.qd"));
    plat::RecordedMessageBoxes().answers = {plat::IDNO};
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFileBytes(File("talk.qd")), m_original);
    ExpectNoTemporaryLeft();
}

TEST_F(SameFile, ARunThatDoesNotCompleteLeavesTheSourceAsItWas) {
    m_view->SetFiles(File("talk.qd"), File("talk.qd"));
    plat::RecordedMessageBoxes().answers = {plat::IDYES};
    DuringStepWhen([&] { return m_view->source->GetPosition() > 38 * 40; }, [&] { m_frame.OnStopEncoding(); });
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
    EXPECT_EQ(ReadFileBytes(File("talk.qd")), m_original);
    ExpectNoTemporaryLeft();
}

// Coding any other source onto its own file would put the coded file in the place of the audio it codes:
// whatever name leads to the source, the start is refused with one message, asked or batch, and nothing is
// written.
TEST_F(SameFile, AnUncompressedSourceIsNeverItsOwnDestination) {
    enum class Leads { kByItsName, kBySymbolicLink, kByHardLink };
    const struct {
        const char* source;
        Leads leads;
    } cases[] = {
        {"speech.qd", Leads::kByItsName}, // a WAV file named like a compressed one
        {"speech.wav", Leads::kBySymbolicLink},
        {"speech.wav", Leads::kByHardLink},
    };
    const std::vector<std::uint8_t> wave = Wave16(FrameSteps(400), 8000);
    for (const plat::BOOL batch : {plat::FALSE, plat::TRUE}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.source) + (batch ? " batch" : " asked"));
            ClearBoxes();
            m_view = std::make_unique<FakeEngineView>(m_frame);
            m_view->codec = Delivered();
            m_frame.batchMode = batch;
            std::filesystem::remove(File("speech.qd"));
            std::filesystem::remove(File("speech.wav"));
            const std::string source = Write(c.source, wave);
            const std::string destination = File("speech.qd");
            if (c.leads == Leads::kBySymbolicLink) std::filesystem::create_symlink(source, destination);
            if (c.leads == Leads::kByHardLink) std::filesystem::create_hard_link(source, destination);
            const std::vector<std::string> before = EntryNames(m_dir.Path());
            m_view->SetFiles(source, destination);
            plat::RecordedMessageBoxes().answers = {plat::IDYES};
            ASSERT_TRUE(Run());
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{"The destination file " + destination +
                                                             " is the source file.  Only a file in Quendel Format "
                                                             "can be encoded onto itself."});
            EXPECT_FALSE(m_view->engine.IsEncoding());
            EXPECT_FALSE(m_frame.encoding);
            EXPECT_EQ(ReadFileBytes(source), wave);
            EXPECT_EQ(EntryNames(m_dir.Path()), before);
        }
    }
}

// Another program puts something else under the source's name while the run goes on (a newer file renamed
// in, a directory): that stays as it left it, the rewrite is kept beside it as talk.part.qd, and the message
// names both.
TEST_F(SameFile, AFileChangedDuringTheRunStaysAndTheResultIsKeptBeside) {
    const std::vector<std::uint8_t> newer = {9, 9, 9};
    const struct {
        const char* what;
        bool directory;
        const char* stays; // what holds the bytes the other program wrote
    } cases[] = {
        {"a newer file", false, "talk.qd"},
        {"a directory", true, "talk.qd/inside"},
    };
    const auto change = [&](bool directory) {
        if (directory) {
            std::filesystem::remove(File("talk.qd"));
            std::filesystem::create_directory(File("talk.qd"));
            Write("talk.qd/inside", newer);
        } else {
            Write("newer.qd", newer);
            std::filesystem::rename(File("newer.qd"), File("talk.qd"));
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearBoxes();
        std::filesystem::remove_all(File("talk.qd"));
        std::filesystem::remove(File("talk.part.qd"));
        WriteClip(File("talk.qd"), {"Old", "Old Author", "Old Copyright"}, 2, "28_8", Frames(kFrames));
        m_view->source.reset();
        m_view->destination.reset();
        m_view->SetFiles(File("talk.qd"), File("talk.qd"));
        plat::RecordedMessageBoxes().answers = {plat::IDYES};
        DuringStepWhen([&] { return m_view->source->GetPosition() > 38 * 40; }, [&] { change(c.directory); });
        ASSERT_TRUE(Run());
        EXPECT_EQ(m_frame.LastStatus(), IDS_ENCODING_TERMINATED);
        const auto shown = ShownTexts();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), "Another program changed a file during the run: " + File("talk.qd") +
                                    " stays as it is now, and what was coded is in " + File("talk.part.qd") + ".");
        EXPECT_EQ(ReadFileBytes(File(c.stays)), newer);
        EXPECT_EQ(ReadClip(File("talk.part.qd")).data, Frames(kFrames));
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("tmpenc", 0) != 0 || name == "tmpenc.tmp") << name;
        }
    }
}

// A source whose header is damaged is never replaced by less than it held. In its version-3 header, bytes 14
// and 15 are the high bytes of the bytes per minute and bytes 18 and 20 those of the data length: a length
// the file cannot hold is the wrong length, and a rate that leaves the data no time reads as nothing.
TEST_F(SameFile, ADamagedHeaderNeverReplacesTheSourceWithLess) {
    const std::vector<std::uint8_t> frames(3000 * 20, 0x5A); // one minute of the delivered codec: 60000 bytes
    const struct {
        std::size_t byte;
        const char* message; // null: copied whole
    } cases[] = {
        {14, "Could not read file %s."},
        {15, nullptr},
        {18, "The header of the source file reports the wrong length."},
        {20, "The header of the source file reports the wrong length."},
    };
    m_view->codec = Delivered();
    m_frame.batchMode = plat::TRUE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        ClearBoxes();
        m_view->source.reset();
        m_view->destination.reset();
        WriteClip(File("talk.qd"), {"Old", "Old Author", "Old Copyright"}, 1, "lpcJ", frames, 20);
        auto damaged = ReadFileBytes(File("talk.qd"));
        damaged[c.byte] = 0xFF;
        Write("talk.qd", damaged);
        m_view->SetFiles(File("talk.qd"), File("talk.qd"));
        ASSERT_TRUE(Run());
        const auto shown = ShownTexts();
        if (c.message == nullptr) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
            EXPECT_EQ(ReadClip(File("talk.qd")).data, frames);
        } else {
            std::string expected = c.message;
            if (const auto at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, File("talk.qd"));
            EXPECT_FALSE(shown.empty());
            for (const auto& text : shown) EXPECT_EQ(text, expected);
            EXPECT_EQ(ReadFileBytes(File("talk.qd")), damaged);
        }
        ExpectNoTemporaryLeft();
    }
}

} // namespace
