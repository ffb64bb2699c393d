// The encoding view as a person drives it, with real key and mouse events: which file a typed path opens,
// what leaving a refused path shows, and what the form's updates leave of an edit's focus, selection and
// undo history.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "codecs/CodecDll.h"
#include "ui/commands/CommandIds.h"
#include "ui/files/FileDialogPresenter.h"

namespace {

constexpr std::uint32_t kRate = 8000;

class ViewKeys : public ViewTest {
protected:
    // Clicks into the edit, selects what it holds and types text over it, key by key.
    void TypeKeys(int id, const std::string& text) {
        QLineEdit* edit = Edit(id);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromStdString(text));
        QApplication::processEvents();
    }
    void Press(int id, Qt::Key key) {
        QTest::keyClick(Edit(id), key);
        QApplication::processEvents();
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
};

TEST_F(ViewKeys, APathThatDiffersOnlyInCaseIsAnotherFile) {
    const std::vector<std::int16_t> shortTalk = BuzzSignal(1 * kRate, kRate);
    const std::vector<std::int16_t> longTalk = BuzzSignal(3 * kRate, kRate);
    const std::string lower = m_dir.Write("talk.wav", Wave16(shortTalk, kRate));
    const std::string upper = m_dir.Write("Talk.wav", Wave16(longTalk, kRate));
    CTesselView& view = StartActive();
    TypeKeys(1010, lower);
    Press(1010, Qt::Key_Return);
    ASSERT_NE(view.GetSource(), nullptr);
    TypeKeys(1010, upper);
    Press(1010, Qt::Key_Return);
    ASSERT_NE(view.GetSource(), nullptr);
    EXPECT_EQ(view.GetSource()->GetPath(), upper);
    EXPECT_EQ(view.DestinationPath(), File("Talk.qd"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    const ClipContents clip = ReadClip(File("Talk.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.dataLength, (longTalk.size() + 159) / 160 * 20);
    CCodecDll* codec = Frame().FindCodec(1);
    ASSERT_NE(codec, nullptr);
    EXPECT_GT(EnvelopeCorrelation(DecodeAll(*codec, clip.data), longTalk, kRate), 0.85);
}

TEST_F(ViewKeys, LeavingARefusedSourcePathReportsIt) {
    const std::string refused = m_dir.Write("wide.wav", Wave16(BuzzSignal(16000, 16000), 16000));
    const std::vector<std::string> rateMessage{"The source file uses an unsupported sampling rate."};
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Enter", [&] { Press(1010, Qt::Key_Return); }},
        {"Tab", [&] { Press(1010, Qt::Key_Tab); }},
        {"a click on the title", [&] { QTest::mouseClick(Edit(1004), Qt::LeftButton); }},
    };
    CTesselView& view = StartActive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TypeKeys(1010, refused);
        ClearBoxes();
        c.leave();
        QApplication::processEvents();
        EXPECT_EQ(BoxTexts(), rateMessage);
        EXPECT_EQ(view.GetSource(), nullptr);
        // The path stays, selected in its edit, for the person to correct.
        EXPECT_EQ(Focus(), Edit(1010));
        EXPECT_EQ(Edit(1010)->selectedText().toStdString(), refused);
        if (std::string(c.how) == "Tab") SaveScreenshot(Frame(), "left-with-tab");
    }
    // A click on "Browse..." sets the typed path aside without a word: the chooser is what follows.
    TypeKeys(1010, refused);
    ClearBoxes();
    RecordedFileDialogs().Clear();
    QTest::mouseClick(View().GetDlgItem(1014), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(RecordedFileDialogs().shown.size(), 1u);
    EXPECT_TRUE(Edit(1010)->text().isEmpty());
}

TEST_F(ViewKeys, EnterInTheSourceEditKeepsTheFocusThere) {
    const std::string talk = m_dir.Write("talk.wav", Wave16(BuzzSignal(kRate, kRate), kRate));
    CTesselView& view = StartActive();
    TypeKeys(1010, talk);
    Press(1010, Qt::Key_Return);
    ASSERT_NE(view.GetSource(), nullptr);
    EXPECT_EQ(Focus(), Edit(1010));
    // A path that names nothing: the message, and the whole path selected to type over.
    TypeKeys(1010, File("missing.wav"));
    ClearBoxes();
    Press(1010, Qt::Key_Return);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Could not find source file " + File("missing.wav") + "."}));
    EXPECT_EQ(Focus(), Edit(1010));
    EXPECT_EQ(Edit(1010)->selectedText().toStdString(), File("missing.wav"));
}

TEST_F(ViewKeys, AfterTheSourceFormatDialogTheCaretIsBackInTheSourceEdit) {
    const std::string raw = m_dir.Write("talk.pcm", Raw16(BuzzSignal(kRate, kRate)));
    CTesselView& view = StartActive();
    TypeKeys(1010, raw);
    // The dialog is answered as a person answers it: Enter, once it has the keyboard.
    bool answered = false;
    AnswerNextDialog([&answered](QWidget& dialog) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QWidget* keys = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
        QTest::keyClick(keys, Qt::Key_Return);
        answered = true;
    });
    Press(1010, Qt::Key_Return);
    ASSERT_TRUE(answered);
    ASSERT_NE(view.GetSource(), nullptr);
    // Offscreen, no window manager hands the main window back its activation when the dialog closes.
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Focus() != nullptr; }, 5000));
    QTest::keyClicks(Focus(), QStringLiteral("ZZ"));
    EXPECT_EQ(Focus(), Edit(1010));
    EXPECT_EQ(Edit(1010)->text().toStdString(), raw + "ZZ");
    EXPECT_TRUE(Edit(1004)->text().isEmpty()) << Edit(1004)->text().toStdString();
}

TEST_F(ViewKeys, TypingCanBeUndoneAfterTheFormIsUpdated) {
    const std::string talk = m_dir.Write("talk.wav", Wave16(BuzzSignal(kRate, kRate), kRate));
    StartActive();
    TypeKeys(1004, "Morning News");
    // Updates of the form: a check box clicked, a source opened.
    QTest::mouseClick(View().GetDlgItem(1009), Qt::LeftButton);
    TypeKeys(1010, talk);
    Press(1010, Qt::Key_Return);
    QTest::mouseClick(Edit(1004), Qt::LeftButton);
    ASSERT_EQ(Focus(), Edit(1004));
    EXPECT_TRUE(Frame().QueryState(ID_EDIT_UNDO).IsEnabled());
    QTest::keyClick(Edit(1004), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Edit(1004)->text(), QStringLiteral("Morning News"));
}

} // namespace
