/*
 * Sets the program's application and desktop-file names and builds its window icon. ProgramIcon
 * looks for per-size PNG files in a hicolor icon tree beside the executable. When any exist, it
 * hands their paths to IconFilesEngine, which reads them into a QIcon only on first use. When none
 * are found, it falls back to the desktop theme's icon of the desktop name.
 */
#include "app/ProgramIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <utility>

namespace {

constexpr char kApplicationName[] = "encoder";
// The desktop entry's and the icon's name.
constexpr char kDesktopName[] = "quendel-encoder";

// The icon's files are read only once something draws the icon or asks what it holds: a run that shows no
// window on a screen never reads them.
class IconFilesEngine : public QIconEngine {
public:
    explicit IconFilesEngine(QStringList files) : m_files(std::move(files)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Every override goes through Loaded(), so whichever call comes first reads the files.
        Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Loaded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // This is QIcon's pixmap overload that takes the device pixel ratio, so the scale reaches
        // the loaded icon.
        return Loaded().pixmap(size, scale, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Loaded().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Loaded().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Loaded().availableSizes(mode, state);
    }
    // Files are there to read: the icon holds something.
    bool isNull() override { return m_files.isEmpty() && m_icon.isNull(); }
    QString key() const override { return QStringLiteral("IconFilesEngine"); }
    // The clone gets the paths not yet read and the icon loaded so far.
    QIconEngine* clone() const override { return new IconFilesEngine(*this); }

private:
    QIcon& Loaded() {
        // std::exchange empties m_files before the loop, so each path is added once and later
        // calls return the icon as it stands.
        for (const QString& path : std::exchange(m_files, {})) m_icon.addFile(path);
        return m_icon;
    }

    QStringList m_files; // not read yet
    QIcon m_icon;
};

} // namespace

void NameApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopName));
}

QIcon ProgramIcon() {
    QStringList files;
    // The tree is found relative to the executable's directory, e.g.
    // /usr/bin/../share/icons/hicolor for an installed program.
    const QDir theme(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
    const QString file = QStringLiteral("/apps/") + QString::fromLatin1(kDesktopName) + QStringLiteral(".png");
    // Each subdirectory, a size such as 48x48, counts only if it holds apps/<desktop name>.png.
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = theme.filePath(size + file);
        if (QFileInfo::exists(path)) files.append(path);
    }
    return files.isEmpty() ? QIcon::fromTheme(QString::fromLatin1(kDesktopName))
                           : QIcon(new IconFilesEngine(std::move(files)));
}
