// The event view in a started main frame, offscreen: its panel in the tabs' font with the display's
// description, a typed name completed and loaded, missing, foreign and undecodable files refused with their
// messages, a read-only file drawn, the chooser's choice loaded once, the three buttons doing nothing, and
// the frame switching to the view and back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "eventview/EventView.h"
#include "ui/commands/CommandIds.h"
#include "ui/files/FileDialogPresenter.h"

namespace {

// The access modes of this process's descriptors open on path ("flags:" of /proc/self/fdinfo); a test run as
// root could write a read-only file anyway, so the mode tells how it was opened.
std::vector<int> AccessModesOf(const std::string& path) {
    std::vector<int> modes;
    const std::filesystem::path wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != wanted) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        while (info >> key) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                modes.push_back(static_cast<int>(std::stoul(octal, nullptr, 8)) & O_ACCMODE);
            }
        }
    }
    return modes;
}

class EventView : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        RecordedFileDialogs().Clear();
        m_frame = &Start();
        m_frame->show();
        // The encoding view leaves its tabs' font with the frame; the stand-in makes none.
        m_frame->SetTabFont(TabFont());
        EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_EVENTS));
        QApplication::setActiveWindow(m_frame);
        QApplication::processEvents();
    }

    // Larger than the form's font, so that a panel in the form's font shows.
    static QFont TabFont() {
        QFont font = QApplication::font();
        font.setWeight(QFont::Normal);
        font.setPixelSize(20);
        return font;
    }
    CEventView& View() {
        auto* view = dynamic_cast<CEventView*>(m_frame->ActiveView());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    QLineEdit& Edit() { return *qobject_cast<QLineEdit*>(View().GetDlgItem(1010)); }
    // Types the name and leaves the field.
    void Commit(const std::string& typed) {
        Edit().setText(QString::fromStdString(typed));
        View().ValidateFileName();
    }
    bool PanelDrawn() {
        const signed char* columns = View().Panel().GetColumns();
        const int n = View().Panel().GetColumnCount();
        return columns != nullptr && std::any_of(columns, columns + 2 * n, [](signed char c) { return c != 0; });
    }
    // A compressed file of speech-like audio in the delivered codec.
    std::string SpeechClip(const std::string& name) {
        CCodecDll* codec = m_frame->FindCodec(1);
        EXPECT_NE(codec, nullptr);
        const std::string path = m_files.File(name);
        if (codec) WriteClip(path, {"t", "a", "c"}, 1, "lpcJ", EncodeAll(*codec, BuzzSignal(16000, 8000), 8000), 20);
        return path;
    }

    TempDir m_files;
    CMainFrame* m_frame = nullptr;
};

TEST(EventViewNames, AMissingExtensionIsCompletedFromTheFilesOwnName) {
    const std::pair<const char*, const char*> cases[] = {
        {"talk", "talk.qd"},
        {"Talk", "Talk.QD"},
        {"talk.", "talk.qd"},
        {"Talk.", "Talk.QD"},
        {"talk.wav", "talk.wav"},
        {"/tmp/v1.0/talk", "/tmp/v1.0/talk.qd"},
        {"/tmp/v1.0/Talk", "/tmp/v1.0/Talk.QD"},
        {"/Data/talk", "/Data/talk.qd"},
        {"/tmp/v1.0/talk.", "/tmp/v1.0/talk.qd"},
        // The first dot of the name is the extension's: a later one at the end completes nothing.
        {"a.b.", "a.b."},
        {"/tmp/v1.0/talk.wav.", "/tmp/v1.0/talk.wav."},
    };
    for (const auto& [typed, committed] : cases) EXPECT_EQ(CEventView::CompleteExtension(typed), committed) << typed;
}

TEST_F(EventView, TheSwitchPutsTheEventViewInPlaceAndBack) {
    EXPECT_EQ(m_frame->ActiveView()->Kind(), FrameViewKind::Events);
    EXPECT_EQ(m_frame->StatusPaneText(1), QStringLiteral("Ready"));
    EXPECT_TRUE(View().Panel().IsCreated());
    EXPECT_TRUE(View().Panel().IsSignalMode());
    SaveScreenshot(*m_frame);
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_ENCODING));
    EXPECT_EQ(m_frame->ActiveView()->Kind(), FrameViewKind::Encoding);
    EXPECT_EQ(dynamic_cast<CEventView*>(m_frame->ActiveView()), nullptr);
    EXPECT_TRUE(m_frame->SendCommand(ID_VIEW_EVENTS));
    EXPECT_EQ(m_frame->ActiveView()->Kind(), FrameViewKind::Events);
}

TEST_F(EventView, ThePanelTakesTheTabFontAndTheDisplaysDescription) {
    const BitmapInfo& display = *m_frame->GetBitmapInfo();
    ASSERT_NE(display.bitsPixel, 0);
    EXPECT_EQ(View().Panel().font(), TabFont());
    // The display's planes and depth go to a progress-mode panel, made anew when the signal display goes off.
    EXPECT_TRUE(m_frame->SendCommand(ID_SHOW_AUDIO_SIGNAL));
    ASSERT_FALSE(View().Panel().IsSignalMode());
    EXPECT_EQ(View().Panel().font(), TabFont());
    EXPECT_EQ(View().Panel().GetPlanes(), display.planes);
    EXPECT_EQ(View().Panel().GetBitsPerPixel(), display.bitsPixel);
    View().Panel().SetPosition(View().Panel().GetColumnCount() / 3);
    SaveScreenshot(*m_frame, "progress");
}

TEST_F(EventView, MissingAndForeignFilesAreRefusedAndTheNameEmptied) {
    const std::string wav = m_files.Write("talk.wav", Wave16(BuzzSignal(800, 8000), 8000));
    const struct {
        std::string typed;
        std::string message;
    } cases[] = {
        {m_files.File("talk"), "Could not find source file " + m_files.File("talk.qd") + "."},
        {m_files.File("Talk"), "Could not find source file " + m_files.File("Talk.QD") + "."},
        {wav, "File " + wav + " should have Quendel Format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        plat::RecordedMessageBoxes().Clear();
        Commit(c.typed);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(View().FileName(), "");
        EXPECT_TRUE(Edit().text().isEmpty());
        EXPECT_FALSE(PanelDrawn());
    }
}

TEST_F(EventView, AReadOnlyFileIsDrawnAndBlanksClearIt) {
    const std::string path = SpeechClip("speech.qd");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Commit(path.substr(0, path.size() - 3));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(View().FileName(), path);
    EXPECT_EQ(Edit().text().toStdString(), path);
    EXPECT_TRUE(PanelDrawn());
    EXPECT_EQ(AccessModesOf(path), std::vector<int>{O_RDONLY});
    SaveScreenshot(*m_frame, "drawn");
    Commit("   ");
    EXPECT_EQ(View().FileName(), "");
    EXPECT_FALSE(PanelDrawn());
}

TEST_F(EventView, AFileNoPlugInDecodesIsReportedNotDrawnAsSilence) {
    const std::string path = m_files.File("other.qd");
    WriteClip(path, {"t", "a", "c"}, 2, "28_8", std::vector<std::uint8_t>(38 * 50, 0x5A), 38);
    Commit(path);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not retrieve the decoder."});
    EXPECT_EQ(View().FileName(), "");
    EXPECT_EQ(View().OpenFile(), nullptr);
    EXPECT_FALSE(PanelDrawn());
}

TEST_F(EventView, TheChooserLoadsItsChoiceAndTheSameChoiceIsNotDrawnAgain) {
    const std::string path = SpeechClip("chosen.qd");
    RecordedFileDialogs().answers.push_back(std::vector<std::string>{path});
    qobject_cast<QAbstractButton*>(View().GetDlgItem(1014))->click();
    ASSERT_EQ(RecordedFileDialogs().shown.size(), 1u);
    EXPECT_EQ(RecordedFileDialogs().shown[0].title, "Choose File For Editing");
    EXPECT_EQ(View().FileName(), path);
    EXPECT_TRUE(PanelDrawn());
    // The same name chosen again leaves the panel as it is: here, wiped by the test.
    View().Panel().Reset(plat::TRUE);
    RecordedFileDialogs().answers.push_back(std::vector<std::string>{path});
    qobject_cast<QAbstractButton*>(View().GetDlgItem(1014))->click();
    EXPECT_FALSE(PanelDrawn());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(EventView, TheButtonsDoNothingAndADisplayOffPanelShowsNoSignal) {
    const std::string path = SpeechClip("speech.qd");
    Commit(path);
    for (int id : {1087, 1088, 1089}) qobject_cast<QAbstractButton*>(View().GetDlgItem(id))->click();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(View().FileName(), path);
    EXPECT_TRUE(PanelDrawn());
    EXPECT_TRUE(m_frame->SendCommand(ID_SHOW_AUDIO_SIGNAL));
    EXPECT_FALSE(View().Panel().IsSignalMode());
    EXPECT_FALSE(PanelDrawn());
    SaveScreenshot(*m_frame, "display-off");
}

} // namespace
