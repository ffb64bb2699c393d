// The help commands where no program on the system shows the page (as offscreen): a box names the page.
#include <QDesktopServices>
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "AppFixture.h"
#include "MenuItems.h"

namespace {

const std::string kBoxStart = "The help page could not be shown. Open it in a web browser:\n";

TEST_F(AppTest, EachWayToHelpNamesThePageWhereNothingShowsIt) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"F1", [&frame] { QTest::keyClick(&frame, Qt::Key_F1); }},
        {"Help menu",
         [&frame] { EXPECT_TRUE(ChooseMenuItem(frame, QStringLiteral("&Help"), QStringLiteral("&Contents"))); }},
        {"toolbar",
         [&frame] {
             QAction* help = frame.ToolBar()->actions().back();
             QTest::mouseClick(frame.ToolBar()->widgetForAction(help), Qt::LeftButton);
         }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        plat::RecordedMessageBoxes().Clear();
        act();
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_EQ(texts[0].substr(0, kBoxStart.size()), kBoxStart);
        const QFileInfo page(QString::fromStdString(texts[0].substr(kBoxStart.size())));
        EXPECT_EQ(page.fileName(), QStringLiteral("encoder-help.html"));
        EXPECT_TRUE(page.isAbsolute());
        EXPECT_TRUE(page.exists()) << page.filePath().toStdString();
        EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].caption, "Quendel Encoder");
    }
}

class PageCatcher : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    void Open(const QUrl&) { ++opened; }
};

TEST_F(AppTest, WhereAProgramShowsThePageNoBoxComes) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    PageCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QTest::keyClick(&frame, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.opened, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace

#include "HelpPageTests.moc"
