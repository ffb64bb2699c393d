// The application object: the start-up order (document, main frame and view, dropped files, the command
// line's hand-over to batch mode), the About command and the help page.
#pragma once

#include <QStringList>
#include <QUrl>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/TerminationSignals.h"
#include "app/TesselDoc.h"
#include "batch/CommandLine.h"
#include "sources/FileExistsDlg.h"
#include "ui/commands/CommandTarget.h"
#include "ui/session/UnseenWindows.h"

class CSettings;

class CEncoderApp : public CCommandTarget {
public:
    // settings and views as for the frame (null and empty: the registry store and the program's views).
    explicit CEncoderApp(CSettings* settings = nullptr, ViewFactory views = {});
    ~CEncoderApp() override;

    // args: the program's arguments after Qt took its own (args[0] the program). FALSE when there is no
    // main window or the command line has an unknown option (said with the usage on standard error): the
    // program ends without its event loop. With a command line the batch run happens here, before the
    // program's event loop runs. SIGINT, SIGTERM and SIGHUP stop a run from here on.
    bool InitInstance(const QStringList& args);
    // The program's exit status once its event loop returned loopStatus: for a command line 0 only when
    // its run ended with a complete destination, else 1.
    int ExitStatus(int loopStatus) const;
    // The exit status when InitInstance returned FALSE: 2 for a command line it refused, else 1.
    int StartFailureStatus() const;
    static constexpr int kUsageStatus = 2;

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CTesselDoc* Document() const { return m_doc.get(); }
    bool StartedWithCommandLine() const { return m_startedWithCommandLine; }
    // The command line's source path and settings file path (empty when not given); further arguments
    // are ignored.
    const std::string& SourcePath() const { return m_commandLine.source; }
    const std::string& SettingsPath() const { return m_commandLine.settings ? *m_commandLine.settings : kNoPath; }
    bool HasSettingsPath() const { return m_commandLine.settings.has_value(); }
    // The help page's address: next to the program in the build tree, in the data directory once installed.
    QUrl HelpUrl() const;
    // The help commands: the page in the desktop's browser, or a box naming the page where none opens it.
    void OnHelp();
    void OnAppAbout();
    // The presenter the program installs for the file-exists question: its window, owned by the main window, with
    // the path in the tabs' font when a view asks.
    FileExistsPresenter FileExistsWindow() const;

    // The text `encoder --help` prints.
    static std::string Usage();
    // The refusal of an unknown option on standard error, with the usage.
    static void RefuseOption(const std::string& option);

private:
    static inline const std::string kNoPath;

    CSettings* m_settings;
    ViewFactory m_views;
    bool m_startedWithCommandLine = false;
    CCommandLine m_commandLine;
    std::unique_ptr<CTesselDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CTerminationSignals> m_signals;
    std::unique_ptr<CUnseenWindows> m_unseen;
};
