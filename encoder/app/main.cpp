// The encoder program: Qt takes its own options first; "--help" prints the command line's form. A batch
// run where no display is named runs offscreen, and so does one whose display cannot be opened; the window
// with no display to show on is refused, and so is an unknown option, as it is with one.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
#include "ui/session/HeldPlatformMessages.h"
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
    std::optional<CHeldPlatformMessages> tried;
    std::string display;
    switch (ChoosePlatform(argc, argv, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                           std::getenv("QT_QPA_PLATFORM"))) {
    case PlatformChoice::kOffscreen:
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        break;
    case PlatformChoice::kDisplayOrOffscreen: {
        // The window system takes the first platform of the list that starts.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", DisplayThenOffscreen(x11, wayland, std::getenv("XDG_SESSION_TYPE")).c_str(), 1);
        display = x11 != nullptr && *x11 != '\0' ? x11 : wayland;
        tried.emplace();
        break;
    }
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
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (tried) {
        tried->Release(offscreen, "encoder: cannot open the display " + display + ": the run goes on offscreen\n");
    }
    // With nobody to answer, a dialog cancels as a message box takes its default.
    SetUnattendedLinePrefix("encoder: ");
    if (offscreen) SetUnattended(true);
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
