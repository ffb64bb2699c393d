#include "app/EncoderApp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>

#include "app/AboutDlg.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "settings/Settings.h"

namespace {

constexpr char kHelpFileName[] = "encoder-help.html";

} // namespace

CEncoderApp::CEncoderApp(CSettings* settings, ViewFactory views) : m_settings(settings), m_views(std::move(views)) {
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    const auto help = [this] { QDesktopServices::openUrl(HelpUrl()); };
    OnCommand(ID_HELP_INDEX, help);
    OnCommand(ID_HELP, help);
}

CEncoderApp::~CEncoderApp() {
    m_frame.reset();
    delete m_settings;
}

std::string CEncoderApp::Usage() {
    return "usage: encoder [source-file [settings-file]]\n"
           "  Without arguments the encoder window opens. With a source file the encoder encodes it with the\n"
           "  settings of the settings file (or the stored preferences) and closes when the file is complete.\n"
           "  Qt's options (-platform offscreen, ...) come before the files.\n";
}

bool CEncoderApp::InitInstance(const QStringList& args) {
    // The single-document template: the document, the frame and its encoding view.
    m_startedWithCommandLine = args.size() > 1;
    if (args.size() > 1) m_sourcePath = args[1].toStdString();
    if (args.size() > 2) m_settingsPath = args[2].toStdString();
    m_doc = std::make_unique<CTesselDoc>();
    m_frame = std::make_unique<CMainFrame>(m_settings, m_views);
    m_settings = nullptr; // the frame owns the store now
    m_frame->SetAppTarget(this);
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
    return true;
}

QUrl CEncoderApp::HelpUrl() const {
    const QString program = QCoreApplication::applicationDirPath();
    for (const QString& relative : {QStringLiteral("/../share/quendel/"), QStringLiteral("/")}) {
        const QFileInfo page(program + relative + QLatin1String(kHelpFileName));
        if (page.exists()) return QUrl::fromLocalFile(page.canonicalFilePath());
    }
    return QUrl::fromLocalFile(program + QStringLiteral("/../share/quendel/") + QLatin1String(kHelpFileName));
}

void CEncoderApp::OnAppAbout() {
    CAboutDlg dialog(m_frame.get());
    dialog.DoModal();
}
