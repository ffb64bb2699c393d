/*
 * Application object: it registers the About and help commands, parses the command line, and at
 * start-up builds the document and the main frame, handing the settings store over to the frame.
 * When a source file was given, the batch encoding starts before the event loop runs. A
 * termination-signal handler is installed before the frame exists and forwards to it only while
 * the frame lives. The exit status is derived afterwards from whether the frame's last run
 * completed. Help opens a local page through the desktop, and falls back to a message box that
 * names its path.
 */
#include "app/EncoderApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "app/AboutWnd.h"
#include "batch/BatchKeys.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "dialogs/FileExistsWnd.h"
#include "plat/message_box.h"
#include "settings/Settings.h"
#include "ui/dialogs/Unattended.h"

namespace {

constexpr char kHelpFileName[] = "encoder-help.html";

} // namespace

CEncoderApp::CEncoderApp(CSettings* settings, ViewFactory views) : m_settings(settings), m_views(std::move(views)) {
    // Both help command IDs share one handler.
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    const auto help = [this] { OnHelp(); };
    OnCommand(ID_HELP_INDEX, help);
    OnCommand(ID_HELP, help);
}

CEncoderApp::~CEncoderApp() {
    // The frame goes first, then unattended mode is switched off. m_settings is null once
    // InitInstance has handed it to the frame, so it is deleted here only when start-up never
    // reached that hand-over.
    m_frame.reset();
    SetUnattended(false);
    delete m_settings;
}

std::string CEncoderApp::Usage() {
    return "usage: encoder [--] [source-file [settings-file]]\n"
           "  Without arguments the encoder window opens. With a source file the encoder encodes it into a\n"
           "  compressed file beside it (the source's name with .qd), with the settings of the settings file\n"
           "  or, without one, the stored preferences, and ends when the run has ended. The exit status is 0\n"
           "  only when the new file is complete, 2 for an unknown option; \"--\" ends the options, for a name\n"
           "  that starts with \"-\". SIGINT, SIGTERM or SIGHUP stops the run and ends the program: an earlier\n"
           "  file of that name stays as it was, and what was coded goes beside it under a name of its own (the\n"
           "  message gives it), or takes the name where none stood. A run that fails leaves no new file.\n"
           "  Where no display is named (DISPLAY, WAYLAND_DISPLAY) a batch run goes offscreen: messages go to\n"
           "  standard error and questions take their default answer (a source of unknown format is not\n"
           "  encoded); the window needs a display or -platform. Qt's options (-platform offscreen, ...) come\n"
           "  before the files.\n"
           "\n"
           "settings-file: an .ini file, absolute or relative to the current directory; only section\n"
           "  [" +
           std::string(BatchKey::kSection) +
           "] is read, and a key that is missing (or a file that is,\n"
           "  which standard error says) takes its default:\n"
           "    key              kind, default\n" +
           DescribeBatchKeys();
}

void CEncoderApp::RefuseOption(const std::string& option) {
    std::fprintf(stderr, "encoder: unknown option %s\n%s", option.c_str(), Usage().c_str());
}

bool CEncoderApp::InitInstance(const QStringList& args) {
    std::vector<std::string> arguments;
    for (const QString& arg : args) arguments.push_back(arg.toStdString());
    // An unknown option is refused before any window or signal handler exists.
    m_commandLine = SplitCommandLine(arguments);
    if (!m_commandLine.unknownOption.empty()) {
        RefuseOption(m_commandLine.unknownOption);
        return false;
    }
    m_startedWithCommandLine = m_commandLine.given;
    // A signal stops a run at any point (and, in the window, ends the program as its Close command does); a
    // batch run's set-up, which writes nothing, ends at once.
    m_signals = std::make_unique<CTerminationSignals>([this](int) {
        // The frame may not exist yet, or may already be gone, when a signal arrives, so it is
        // checked on each call.
        if (m_frame) m_frame->OnTerminationSignal();
    });
    if (m_startedWithCommandLine) CTerminationSignals::EndUntakenSignals(true);
    // A batch run on the offscreen platform is watched by nobody: its windows are not drawn.
    if (m_startedWithCommandLine && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        m_unseen = std::make_unique<CUnseenWindows>();
    }
    // The single-document template: the document, the frame and its encoding view.
    m_doc = std::make_unique<CTesselDoc>();
    m_frame = std::make_unique<CMainFrame>(m_settings, m_views);
    m_settings = nullptr; // the frame owns the store now
    m_frame->SetAppTarget(this);
    // OnCreate returns 0 on success and -1 when no codec plug-ins are found. On failure both
    // objects are dropped and InitInstance returns false, which StartFailureStatus maps to 1.
    if (!m_doc->OnNewDocument() || m_frame->OnCreate(m_startedWithCommandLine ? plat::TRUE : plat::FALSE) != 0) {
        ReportError(nullptr, IDS_CREATE_DOCUMENT_FAILED);
        m_frame.reset();
        m_doc.reset();
        return false;
    }
    if (m_frame->StartsMaximized()) {
        m_frame->showMaximized();
    } else {
        m_frame->show();
    }
    // The batch run starts here, after the window is shown and before the event loop.
    if (m_startedWithCommandLine) m_frame->EncodeFromCommandLine(m_commandLine.source, m_commandLine.settings);
    return true;
}

// Only a refused option gives kUsageStatus (2). Any other start failure gives 1.
int CEncoderApp::StartFailureStatus() const { return m_commandLine.unknownOption.empty() ? 1 : kUsageStatus; }

int CEncoderApp::ExitStatus(int loopStatus) const {
    if (!m_startedWithCommandLine) return loopStatus;
    // For a command-line run the loop's status is ignored. The result is 0 only if the frame still
    // exists and reports its last run as complete.
    return m_frame && m_frame->LastRunComplete() ? 0 : 1;
}

QUrl CEncoderApp::HelpUrl() const {
    const QString program = QCoreApplication::applicationDirPath();
    // The installed location relative to the program is tried first, then the program's own
    // directory. The first file that exists wins, resolved to its canonical path.
    for (const QString& relative : {QStringLiteral("/../share/quendel/"), QStringLiteral("/")}) {
        const QFileInfo page(program + relative + QLatin1String(kHelpFileName));
        if (page.exists()) return QUrl::fromLocalFile(page.canonicalFilePath());
    }
    // When neither file exists, the installed location is returned anyway, so the fallback message
    // still names a path.
    return QUrl::fromLocalFile(program + QStringLiteral("/../share/quendel/") + QLatin1String(kHelpFileName));
}

void CEncoderApp::OnHelp() {
    const QUrl page = HelpUrl();
    if (QDesktopServices::openUrl(page)) return;
    // Nothing on this system shows the page (no desktop, no browser): say where it is, to open by hand.
    const std::string text = "The help page could not be shown. Open it in a web browser:\n" +
                             QDir::toNativeSeparators(page.toLocalFile()).toStdString();
    // The message names the path with the platform's separators, so it can be opened by hand.
    plat::MessageBox(nullptr, text.c_str(), LoadString(IDS_APP_TITLE), plat::MB_OK | plat::MB_ICONASTERISK);
}

void CEncoderApp::OnAppAbout() {
    CAboutDlg dialog(m_frame.get());
    dialog.DoModal();
}

FileExistsPresenter CEncoderApp::FileExistsWindow() const {
    // The encoding view asks it, inside the main window: the window is the question's owner.
    FileExistsWindowOptions options;
    // The owner argument is ignored. The main frame may be null if no frame exists.
    options.parentWidget = [this](CDestinationOwner*) -> QWidget* { return MainFrame(); };
    // The tabs' font, which the encoding view makes on its first set-up, after this presenter.
    options.pathFont = [this]() -> const QFont* { return MainFrame() ? MainFrame()->GetTabFont() : nullptr; };
    return MakeFileExistsWindowPresenter(std::move(options));
}
