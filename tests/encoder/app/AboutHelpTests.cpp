// The About box's lines and the help page the help commands open.
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "AppFixture.h"
#include "ModalRun.h"
#include "Screenshot.h"
#include "app/AboutWnd.h"
#include "templates/AboutTemplate.h"

namespace {

TEST(AboutBox, ShowsProductVersionCopyrightAndAddressLineByLine) {
    CAboutDlg dialog;
    // The text is already built when the dialog is constructed, before it is shown. Note the blank
    // after "(32-bit)" and the empty line before the address line.
    EXPECT_EQ(dialog.m_text, "Quendel(tm) Encoder (32-bit) \n2.1.0.0\nVersion 2.1\n"
                             "Copyright (C) 1996 The Quendel Team\n\nFor the latest information, access:\n"
                             "https://quendel.example.org/\n");
    // The lambda inspects the open dialog and ends it by clicking OK. The run's result must be
    // that button's code.
    const int result = RunModal(dialog, [&dialog] {
        auto* text = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_ABOUT_TEXT));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text().toStdString(), dialog.m_text);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
        SaveScreenshot(dialog, "about-box");
        // Item 1 is the OK button. It must be the default button so that Enter presses it.
        auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(1));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        ok->click();
    });
    EXPECT_EQ(result, ID_OK);
}

TEST_F(AppTest, TheAboutCommandRunsTheBoxFromTheApplication) {
    CMainFrame& frame = Start();
    bool shown = false;
    // The zero-delay timer fires inside the modal loop that Invoke starts. It finds the box and
    // closes it; otherwise Invoke would not return.
    QTimer::singleShot(0, [&shown] {
        auto* box = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
        shown = box != nullptr;
        if (box != nullptr) box->done(ID_OK);
    });
    EXPECT_TRUE(frame.Invoke(ID_APP_ABOUT));
    EXPECT_TRUE(shown);
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> asked;
public slots:
    void Open(const QUrl& url) { asked << url; }
};

TEST_F(AppTest, TheHelpCommandsOpenTheProgramsHelpPage) {
    CMainFrame& frame = Start();
    UrlCatcher catcher;
    // File URLs that QDesktopServices would open go to the catcher's Open slot instead. The slot
    // is named by string, which is why the class needs Q_OBJECT and the moc include.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    frame.Invoke(ID_HELP_INDEX);
    frame.Invoke(ID_HELP);
    // The handler is removed before the assertions, so a failed ASSERT cannot leave it pointing at
    // the destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.asked.size(), 2);
    EXPECT_EQ(catcher.asked[0], catcher.asked[1]);
    const QFileInfo page(catcher.asked[0].toLocalFile());
    EXPECT_EQ(page.fileName(), QStringLiteral("encoder-help.html"));
    EXPECT_TRUE(page.exists()) << page.filePath().toStdString();
}

} // namespace

#include "AboutHelpTests.moc"
