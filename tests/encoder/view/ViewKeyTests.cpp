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
    // The program started with its window active, so that the keys move the focus as on a desktop.
    CTesselView& StartActive() {
        CTesselView& view = Start();
        Frame().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
        return view;
    }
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

} // namespace
