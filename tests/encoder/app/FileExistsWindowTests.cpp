// The program's file-exists window: owned by the main window, its path line in the tabs' font when a view
// asks, in the dialog's own font when nobody does.
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppFixture.h"
#include "Screenshot.h"
#include "dialogs/FileExistsWnd.h"
#include "sources/DestinationOwner.h"

namespace {

// The encoding view as the question knows it: only there.
class AskingView final : public CDestinationOwner {
public:
    CDescription GetDescription() const override { return {}; }
    void CopyDescriptionFrom(CAudioFile*) override {}
    CCodecDll* GetChosenCodec() const override { return nullptr; }
    plat::BOOL IsBatchMode() const override { return plat::FALSE; }
    plat::HWND GetOwnerWindow() const override { return nullptr; }
    CEngineFrame* GetEngineFrame() const override { return nullptr; }
    int GetPreferredFileVersion() const override { return 4; }
};

TEST_F(AppTest, TheFileExistsPathIsInTheTabsFontWhenAViewAsks) {
    CMainFrame& frame = Start();
    frame.show();
    // The presenter is made before the view makes the tabs' font, as the program does it.
    const FileExistsPresenter present = m_app->FileExistsWindow();
    QFont tabFont = QApplication::font();
    tabFont.setItalic(true);
    frame.SetTabFont(tabFont);

    AskingView view;
    const struct {
        CDestinationOwner* parent;
        bool inTabFont;
    } cases[] = {{&view, true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inTabFont ? "a view asks" : "nobody asks");
        CFileExistsDlg question(c.parent, nullptr, plat::FALSE, plat::TRUE, nullptr);
        question.OnInitDialog();
        question.m_path = "/home/user/Talks/Monday Talk.qd";
        QFont pathFont;
        QFont dialogFont;
        QWidget* owner = nullptr;
        QTimer::singleShot(0, [&] {
            auto* window = dynamic_cast<CFileExistsWnd*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            pathFont = window->GetDlgItem(1052)->font();
            dialogFont = window->font();
            owner = window->parentWidget();
            if (c.inTabFont) SaveScreenshot(*window, "from-a-view");
            QTest::mouseClick(window->Controls().Get<QPushButton>(2), Qt::LeftButton);
        });
        EXPECT_EQ(present(question), plat::IDCANCEL);
        EXPECT_EQ(pathFont, c.inTabFont ? tabFont : dialogFont);
        EXPECT_NE(dialogFont, tabFont);
        EXPECT_EQ(owner, &frame);
    }
    SaveScreenshot(frame);
}

} // namespace
