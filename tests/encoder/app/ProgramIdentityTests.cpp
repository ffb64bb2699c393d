// How a desktop knows the program: the window's icon from the PNG sizes beside the program (Qt's SVG support
// may be missing), and a window class that the desktop entry names.
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QMap>
#include <QTextStream>

#include "AppFixture.h"
#include "app/ProgramIdentity.h"

namespace {

TEST_F(AppTest, TheWindowShowsTheProgramsIconOffscreen) {
    CMainFrame& frame = Start();
    const QIcon icon = frame.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(48, 48)));
    EXPECT_FALSE(icon.pixmap(QSize(32, 32)).toImage().isNull());
}

TEST(ProgramIdentity, TheDesktopEntryNamesTheWindowClassAndTheIcon) {
    const QString application = QCoreApplication::applicationName();
    const QString desktop = QGuiApplication::desktopFileName();
    NameApplication();
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/applications/") +
               QGuiApplication::desktopFileName() + QStringLiteral(".desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QMap<QString, QString> entry;
    QTextStream lines(&file);
    while (!lines.atEnd()) {
        const QString line = lines.readLine();
        if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals > 0)
            entry[line.left(equals)] = line.mid(equals + 1);
    }
    // An X11 window's class is the application name; a Wayland window's id is the desktop file name.
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")), QCoreApplication::applicationName());
    EXPECT_EQ(entry.value(QStringLiteral("Icon")), QGuiApplication::desktopFileName());
    // The program by its path: a desktop's PATH need not lead to it.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QCoreApplication::applicationDirPath() + QStringLiteral("/encoder"));
    QCoreApplication::setApplicationName(application);
    QGuiApplication::setDesktopFileName(desktop);
}

} // namespace
