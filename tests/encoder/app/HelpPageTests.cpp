// The help commands where no program on the system shows the page (as offscreen): a box names the page; the
// page itself names only what the program has.
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <functional>

#include "AppFixture.h"
#include "MenuItems.h"
#include "templates/EncodingViewTemplate.h"

namespace {

// The box's fixed opening; whatever follows it is the page's path.
const std::string kBoxStart = "The help page could not be shown. Open it in a web browser:\n";

// Three ways are checked: F1, Help then Contents, and the toolbar's last button.
TEST_F(AppTest, EachWayToHelpNamesThePageWhereNothingShowsIt) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    // Key clicks reach the frame only once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"F1", [&frame] { QTest::keyClick(&frame, Qt::Key_F1); }},
        {"Help menu",
         [&frame] { EXPECT_TRUE(ChooseMenuItem(frame, QStringLiteral("&Help"), QStringLiteral("&Contents"))); }},
        {"toolbar",
         [&frame] {
             // Relies on the help button being the last action on the toolbar.
             QAction* help = frame.ToolBar()->actions().back();
             QTest::mouseClick(frame.ToolBar()->widgetForAction(help), Qt::LeftButton);
         }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        // Clears the recorded boxes so that each way is checked on its own.
        plat::RecordedMessageBoxes().Clear();
        act();
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1u);
        ASSERT_EQ(texts[0].substr(0, kBoxStart.size()), kBoxStart);
        // The text after the opening must be an absolute path to an existing encoder-help.html.
        const QFileInfo page(QString::fromStdString(texts[0].substr(kBoxStart.size())));
        EXPECT_EQ(page.fileName(), QStringLiteral("encoder-help.html"));
        EXPECT_TRUE(page.isAbsolute());
        EXPECT_TRUE(page.exists()) << page.filePath().toStdString();
        EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].caption, "Quendel Encoder");
    }
}

// QDesktopServices calls the handler's method by name, so Open has to be a slot, which is why this
// file includes its moc output.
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
    // While this handler is set, file URLs opened through QDesktopServices go to the catcher
    // instead of the system.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    QTest::keyClick(&frame, Qt::Key_F1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.opened, 1);
    // When something shows the page, no box appears.
    EXPECT_TRUE(BoxTexts().empty());
}

// A name as the program shows it, without mnemonic, trailing colon, ellipsis or surrounding blanks.
QString Plain(QString text) {
    // For example, "&Save As..." becomes "Save As" and " Title: " becomes "Title".
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    if (text.endsWith(QLatin1String("..."))) text.chop(3);
    if (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text;
}

TEST_F(AppTest, TheHelpPageNamesOnlyMenusItemsAndControlsTheProgramHas) {
    CMainFrame& frame = Start();
    QSet<QString> names;
    // The known names are the top-level menus, each menu's items and the view template's control
    // captions.
    for (QAction* menu : frame.menuBar()->actions()) {
        names << Plain(menu->text());
        if (menu->menu() == nullptr) continue;
        for (QAction* item : menu->menu()->actions()) names << Plain(item->text());
    }
    for (const ControlTemplate& control : EncodingViewTemplate().controls) {
        if (control.text != nullptr) names << Plain(QString::fromUtf8(control.text));
    }
    QFile file(m_app->HelpUrl().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QString page = QString::fromUtf8(file.readAll());
    // What the page puts in bold before its batch section: menus, items and the form's controls.
    page.truncate(page.indexOf(QLatin1String("<h2>Batch")));
    // Matches bold text that holds no nested tag.
    const QRegularExpression bold(QStringLiteral("<b>([^<]*)</b>"));
    int named = 0;
    for (auto match = bold.globalMatch(page); match.hasNext();) {
        // A bold path such as "File &rarr; Open" splits into steps, and each step into
        // comma-separated names; each name must be one the program has.
        for (const QString& step : match.next().captured(1).split(QStringLiteral("&rarr;"))) {
            for (const QString& name : step.split(QLatin1Char(','))) {
                EXPECT_TRUE(names.contains(Plain(name))) << "the program has no " << Plain(name).toStdString();
                ++named;
            }
        }
    }
    // Guards against a page, or a pattern, that matches nothing and would otherwise pass without
    // checking anything.
    EXPECT_GT(named, 0);
}

} // namespace

#include "HelpPageTests.moc"
