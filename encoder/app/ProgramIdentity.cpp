#include "app/ProgramIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

constexpr char kApplicationName[] = "encoder";
// The desktop entry's and the icon's name.
constexpr char kDesktopName[] = "quendel-encoder";

} // namespace

void NameApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
}

QIcon ProgramIcon() {
    QIcon icon;
    const QDir theme(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
    const QString file = QStringLiteral("/apps/") + QString::fromLatin1(kDesktopName) + QStringLiteral(".png");
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = theme.filePath(size + file);
        if (QFileInfo::exists(path)) icon.addFile(path);
    }
    return icon.isNull() ? QIcon::fromTheme(QString::fromLatin1(kDesktopName)) : icon;
}
