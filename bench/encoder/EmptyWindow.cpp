// The least a Qt Widgets program costs to start and end: a main window with a menu bar and a status bar,
// shown, and the event loop left at once. prompts.sh times it per file beside the encoder's batch run, as
// the floor that the run's fixed cost cannot go below.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return QApplication::exec();
}
