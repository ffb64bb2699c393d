// The file-exists window: the parts shown for each case, the controls moved up and left into the room of the
// hidden ones, the dialog shortened by it, the path fitted to its line, and the choices back in the question
// the destination asked through its presenter.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "EngineHost.h"
#include "ModalRun.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "dialogs/FileExistsWnd.h"
#include "templates/FileExistsTemplate.h"
#include "ui/drawing/UiText.h"

namespace {

// Writes an existing clip and opens it as the file the question is about. It also builds a second,
// untouched copy of the template, so tests can compare moved and hidden controls with their
// original geometry and height.
class FileExistsWnd : public EngineTest {
protected:
    FileExistsWnd() {
        m_path = File("Old Talk.qd");
        // The three texts are what controls 1004, 1005 and 1006 show when the description lines
        // are visible.
        WriteClip(m_path, {"Old Title", "Old Author", "(c) Old"}, 2, "28_8", std::vector<std::uint8_t>(380, 1));
        m_existing = std::make_unique<CAudioFile>(m_path.c_str(), m_view.get(), plat::TRUE);
        CDialogBuilder(FileExistsTemplate()).Build(m_reference, m_referenceControls);
    }
    // Resets the presenter, so a window presenter installed by a test does not outlast it.
    ~FileExistsWnd() override { SetFileExistsPresenter({}); }

    // Where the template puts a control, and how tall the dialog is, before anything moves.
    QRect Original(int id) const { return m_referenceControls.GetDlgItem(id)->geometry(); }
    int OriginalHeight() const { return m_reference.height(); }

    // A control counts as shown only if it is both visible and enabled.
    static bool Shown(CFileExistsWnd& w, int id) {
        return w.GetDlgItem(id)->isVisible() && w.GetDlgItem(id)->isEnabled();
    }
    static QString Text(CFileExistsWnd& w, int id) { return w.Controls().Get<QLabel>(id)->text(); }
    static QRadioButton* Radio(CFileExistsWnd& w, int id) { return w.Controls().Get<QRadioButton>(id); }

    std::string m_path;
    std::unique_ptr<CAudioFile> m_existing;
    QWidget m_reference;
    CControlMap m_referenceControls;
};

// Control ids checked together as groups; the constructor arguments decide which groups appear, as
// each test below shows.
constexpr int kCompression[] = {1041, 1082};
constexpr int kDescription[] = {1057, 1066, 1054, 1004, 1055, 1005, 1056, 1006};
constexpr int kContents[] = {1065, 1058, 1059};
constexpr int kDescriptionChoice[] = {1062, 1060, 1061};

// First flag false, second true and no codec name: only the path line, the prompt 1064 and buttons
// 1 and 2 show. The removed height is the gap from 1041 to 1057, plus the gap from 1057 to 1064,
// plus the height of 1065. Both the window height and button 1's y drop by that amount, and 1064
// moves up to 1041's original y.
TEST_F(FileExistsWnd, NothingDiffersAndNoContentsChoiceIsAPlainQuestion) {
    CFileExistsDlg question(m_view.get(), m_existing.get(), plat::FALSE, plat::TRUE, nullptr);
    question.OnInitDialog();
    CFileExistsWnd window(question);
    RunModal(window, [&] {
        for (int id : {1052, 1064, 1, 2}) EXPECT_TRUE(Shown(window, id)) << id;
        for (const auto& ids : {std::span<const int>(kCompression), std::span<const int>(kDescription),
                                std::span<const int>(kContents), std::span<const int>(kDescriptionChoice)}) {
            for (int id : ids) EXPECT_FALSE(Shown(window, id)) << id;
        }
        EXPECT_EQ(Text(window, 1064), QStringLiteral("Replace existing file ?"));
        // Shorter by the compression lines, the description and the choice groups.
        const int removed = (Original(1057).top() - Original(1041).top()) +
                            (Original(1064).top() - Original(1057).top()) + Original(1065).height();
        EXPECT_EQ(window.height(), OriginalHeight() - removed);
        EXPECT_EQ(window.GetDlgItem(1)->y(), Original(1).y() - removed);
        EXPECT_EQ(window.GetDlgItem(1064)->y(), Original(1041).y());
        SaveScreenshot(window);
        QTest::mouseClick(window.Controls().Get<QPushButton>(1), Qt::LeftButton);
    });
    // OK with no contents choice shown leaves m_contentsChoice at 0.
    EXPECT_EQ(question.m_contentsChoice, 0);
}

// With the first flag true, the description lines show and the description choice group moves left
// by 1062.x − 1065.x. So 1062 lands at 1065's x, and 1060 shifts by the same amount. Only the
// compression gap is removed from the height. 1061 starts checked, and clicking 1060 then OK gives
// m_descriptionChoice 0.
TEST_F(FileExistsWnd, ADifferentDescriptionIsListedWithItsChoiceInTheContentsPlace) {
    CFileExistsDlg question(m_view.get(), m_existing.get(), plat::TRUE, plat::TRUE, nullptr);
    question.OnInitDialog();
    CFileExistsWnd window(question);
    const int result = RunModal(window, [&] {
        for (int id : kDescription) EXPECT_TRUE(Shown(window, id)) << id;
        for (int id : kDescriptionChoice) EXPECT_TRUE(Shown(window, id)) << id;
        for (int id : kContents) EXPECT_FALSE(Shown(window, id)) << id;
        for (int id : kCompression) EXPECT_FALSE(Shown(window, id)) << id;
        EXPECT_EQ(Text(window, 1004), QStringLiteral("Old Title"));
        EXPECT_EQ(Text(window, 1005), QStringLiteral("Old Author"));
        EXPECT_EQ(Text(window, 1006), QStringLiteral("(c) Old"));
        EXPECT_EQ(Text(window, 1064), QStringLiteral("Please choose one of the following options:"));
        EXPECT_EQ(window.GetDlgItem(1062)->x(), Original(1065).x());
        EXPECT_EQ(window.GetDlgItem(1060)->x(), Original(1060).x() - (Original(1062).x() - Original(1065).x()));
        EXPECT_TRUE(Radio(window, 1061)->isChecked());
        const int dy = Original(1057).top() - Original(1041).top();
        EXPECT_EQ(window.height(), OriginalHeight() - dy);
        SaveScreenshot(window);
        QTest::mouseClick(Radio(window, 1060), Qt::LeftButton);
        QTest::mouseClick(window.Controls().Get<QPushButton>(1), Qt::LeftButton);
    });
    EXPECT_EQ(result, static_cast<int>(ID_OK));
    EXPECT_EQ(question.m_descriptionChoice, 0);
}

// A codec name shows the compression lines in their original place, and 1082 shows the name. With
// the description lines hidden, 1064 sits at 1057's original y. Cancel closes the window, since no
// choice is checked.
TEST_F(FileExistsWnd, ADifferentCompressionIsNamedUnderThePath) {
    CFileExistsDlg question(m_view.get(), m_existing.get(), plat::FALSE, plat::TRUE, "Other Codec");
    question.OnInitDialog();
    CFileExistsWnd window(question);
    RunModal(window, [&] {
        for (int id : kCompression) EXPECT_TRUE(Shown(window, id)) << id;
        EXPECT_EQ(window.GetDlgItem(1041)->geometry(), Original(1041));
        EXPECT_EQ(Text(window, 1082), QStringLiteral("Other Codec"));
        EXPECT_EQ(window.GetDlgItem(1064)->y(), Original(1057).y());
        SaveScreenshot(window);
        QTest::mouseClick(window.Controls().Get<QPushButton>(2), Qt::LeftButton);
    });
}

// Second flag false shows the contents group. With every group shown nothing moves and the height
// is unchanged. 1058 starts checked; clicking 1059 gives m_contentsChoice 1, and leaving it gives
// 0.
TEST_F(FileExistsWnd, WithTheContentsChoiceReplaceIsSelectedAndAppendIsTheUsersToPick) {
    for (const bool append : {false, true}) {
        CFileExistsDlg question(m_view.get(), m_existing.get(), plat::TRUE, plat::FALSE, "Other Codec");
        question.OnInitDialog();
        CFileExistsWnd window(question);
        RunModal(window, [&] {
            for (int id : kContents) EXPECT_TRUE(Shown(window, id)) << id;
            for (int id : kDescriptionChoice) EXPECT_TRUE(Shown(window, id)) << id;
            EXPECT_EQ(window.GetDlgItem(1062)->geometry(), Original(1062));
            EXPECT_EQ(window.height(), OriginalHeight());
            EXPECT_TRUE(Radio(window, 1058)->isChecked());
            if (append) {
                SaveScreenshot(window);
                QTest::mouseClick(Radio(window, 1059), Qt::LeftButton);
            }
            QTest::mouseClick(window.Controls().Get<QPushButton>(1), Qt::LeftButton);
        });
        EXPECT_EQ(question.m_contentsChoice, append ? 1 : 0);
    }
}

// The short path fits and shows unchanged. The deep path, with non-ASCII names, must show as "..."
// followed by the path's tail. Either way the shown text must be no wider than the label.
TEST_F(FileExistsWnd, ThePathIsFittedToItsLineInItsCase) {
    const std::string deep = File("A Long Directory Name/Another Level Of Folders/Ünïcödé Talks/Monday Talk.qd");
    const std::filesystem::path dir = std::filesystem::path(deep).parent_path();
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(m_path, deep);
    const CAudioFile existing(deep.c_str(), m_view.get(), plat::TRUE);
    for (const std::string& path : {m_path, deep}) {
        CFileExistsDlg question(m_view.get(), &existing, plat::FALSE, plat::TRUE, nullptr);
        question.OnInitDialog();
        // m_path is set after OnInitDialog, so the window shows the path given here.
        question.m_path = path;
        CFileExistsWnd window(question);
        RunModal(window, [&] {
            const QString shown = Text(window, 1052);
            const QLabel* line = window.Controls().Get<QLabel>(1052);
            EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(shown), line->width()) << shown.toStdString();
            // The fit itself is as many characters as the path; the line shows it from the dots on.
            const QString fitted = UiText(window.FitPathToControl(path, 1052));
            EXPECT_EQ(fitted.size(), UiText(path).size());
            EXPECT_EQ(shown, fitted.trimmed());
            if (path == m_path) {
                EXPECT_EQ(shown.toStdString(), path);
            } else {
                EXPECT_TRUE(shown.startsWith(QStringLiteral("..."))) << shown.toStdString();
                // mid(3) drops the three dots; what remains must be the end of the path.
                EXPECT_TRUE(UiText(path).endsWith(shown.mid(3))) << shown.toStdString();
                SaveScreenshot(window);
            }
            QTest::mouseClick(window.Controls().Get<QPushButton>(2), Qt::LeftButton);
        });
    }
}

// Installs the window presenter with a 7-point font getter, so DoModal on the question opens a
// CFileExistsWnd as the active modal widget. The zero-delay timer fires inside that modal loop,
// checks the path font and the title, then picks 1060 and OK. A second DoModal on the same
// question, closed with Escape, must return IDCANCEL.
TEST_F(FileExistsWnd, TheDestinationAsksThroughThePresenter) {
    QFont pathFont(QStringLiteral("Sans"), 7);
    SetFileExistsPresenter(MakeFileExistsWindowPresenter({{}, [&pathFont] { return &pathFont; }}));
    CFileExistsDlg question(m_view.get(), m_existing.get(), plat::TRUE, plat::TRUE, nullptr);
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<CFileExistsWnd*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetDlgItem(1052)->font(), pathFont);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Quendel Encoder"));
        QTest::mouseClick(window->Controls().Get<QRadioButton>(1060), Qt::LeftButton);
        QTest::mouseClick(window->Controls().Get<QPushButton>(1), Qt::LeftButton);
    });
    EXPECT_EQ(question.DoModal(), plat::IDOK);
    EXPECT_EQ(question.m_descriptionChoice, 0);

    QTimer::singleShot(0, [&] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(question.DoModal(), plat::IDCANCEL);
}

} // namespace
