// The encoder program: Qt takes its own options first; "--help" prints the command line's form. A batch
// run where no display is named runs offscreen; the window with no display to show on is refused, and so is
// an unknown option, as it is with one.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/EncoderApp.h"
#include "app/ProgramIdentity.h"
#include "batch/CommandLine.h"
#include "plat/message_box.h"
#include "qdbase/FileSizeSignal.h"
#include "ui/boxes/QtMessageBoxPresenter.h"
#include "ui/dialogs/Unattended.h"
#include "ui/files/QtFileDialogPresenter.h"
#include "ui/session/RuntimeDirectory.h"

namespace {

constexpr char kNoDisplay[] = "encoder: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"
                              "  to encode a file without one: encoder source-file [settings-file]\n"
                              "  to open the window offscreen: encoder -platform offscreen\n";

} // namespace

int main(int argc, char** argv) {
    qdbase::IgnoreFileSizeSignal();
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(CEncoderApp::Usage().c_str(), stdout);
            return 0;
        }
    }
    switch (ChoosePlatform(argc, argv, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                           std::getenv("QT_QPA_PLATFORM"))) {
    case PlatformChoice::kOffscreen:
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        break;
    case PlatformChoice::kNoDisplay:
        // An option nobody knows is the fault to name, display or not; the window system's options are
        // all still in argv here.
        if (const CCommandLine line = SplitCommandLine(std::vector<std::string>(argv, argv + argc));
            !line.unknownOption.empty()) {
            CEncoderApp::RefuseOption(line.unknownOption);
            return CEncoderApp::kUsageStatus;
        }
        std::fputs(kNoDisplay, stderr);
        return 1;
    case PlatformChoice::kAsNamed:
        break;
    }
    EnsureRuntimeDirectory();
    QApplication qt(argc, argv);
    // With nobody to answer, a dialog cancels as a message box takes its default.
    SetUnattendedLinePrefix("encoder: ");
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) SetUnattended(true);
    NameApplication();
    QApplication::setWindowIcon(ProgramIcon());
    QtMessageBoxOptions boxes;
    boxes.linePrefix = "encoder: ";
    plat::SetMessageBoxPresenter(MakeQtMessageBoxPresenter(boxes));
    SetFileDialogPresenter(MakeQtFileDialogPresenter());
    CEncoderApp app;
    SetFileExistsPresenter(app.FileExistsWindow());
    if (!app.InitInstance(QApplication::arguments())) return app.StartFailureStatus();
    const int status = QApplication::exec();
    return app.ExitStatus(status);
}
