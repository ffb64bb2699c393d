// The program's one main window: the current view, toolbar, three-pane status bar and clock; the settings
// store, the codec plug-in list, the internal-messages window and the player; the window and display
// preferences; the start and stop commands routed to the view; dropped files; the throttled message pump
// and the stop time-out question that the run's work loops call.
//
// Its members lie in six files of app/:
//   MainFrame.cpp            construction, the window's creation (bars, menus, status panes, clock), the
//                            command route, the view in place, the status text and the tool bar's states
//   MainFrameCommands.cpp    the commands and their states: start and stop, the switches, the view switch,
//                            the bars, closing
//   MainFramePreferences.cpp the window and display preferences, read and stored
//   MainFrameDrop.cpp        dropped files
//   MainFramePump.cpp        the throttled message pump, the blocking wait and the stop time-out question
//   MainFrameBatch.cpp       batch mode, the wait for a run's end, its outcome and the termination signals
#pragma once

#include <QBasicTimer>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QTime>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RunFrame.h"
#include "panels/ProgressWnd.h"
#include "plat/message_target.h"
#include "ui/commands/CommandActions.h"
#include "ui/commands/CommandRouter.h"
#include "ui/commands/CommandTarget.h"
#include "view/EncodingFrameView.h"
#include "view/FrameView.h"
#include "view/ViewFrame.h"

class CCodecDll;
class CInternalWindow;
class CSettings;
class CWavePlayer;

// The views the view commands create on the frame: the encoding view (32783) and the event view (32784). An
// empty one is the program's own.
struct ViewFactory {
    std::function<std::unique_ptr<CEncodingFrameView>(CViewFrame& frame, QWidget* parent)> encoding;
    std::function<std::unique_ptr<CFrameView>(CViewFrame& frame, QWidget* parent)> events;
};

class CMainFrame : public QMainWindow, public CCommandTarget, public CViewFrame, public plat::MessageTarget {
public:
    // settings: the store the frame owns; null takes the registry store.
    explicit CMainFrame(CSettings* settings = nullptr, ViewFactory views = {});
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Toolbar, status bar, view, preferences and plug-in discovery: -1 when the window cannot be made
    // (no usable plug-in: message 1005 has been shown).
    int OnCreate(plat::BOOL startedWithCommandLine);
    // Application commands (About, ...) follow the view and the frame on the route.
    void SetAppTarget(CCommandTarget* app);

    // The command as a menu item, accelerator or button: ignored while disabled.
    bool Invoke(CommandId id);
    // The command sent to the frame: handled whatever its state.
    bool SendCommand(CommandId id);
    CCmdUI QueryState(CommandId id) const { return m_router.QueryState(id); }

    // CEngineFrame and CRunFrame.
    CCodecDll* FindCodec(unsigned flavor) const override;
    plat::BOOL PumpMessages() override;
    plat::BOOL IsCancelRequested() const override { return m_drawingCancelled; }
    plat::BOOL IsErrorCorrectionOn() const override { return m_errorCorrection; }
    plat::BOOL IsEncoding() const override { return m_encoding; }
    plat::BOOL IsDisplayOff() const override { return m_displayOff; }
    void SetStatusText(std::uint32_t id) override;
    void CheckStopTimeout() override;
    void UpdateToolBar() override;
    void SendStopEncoding() override { SendCommand(ID_STOP_ENCODING); }
    void PostClose() override;
    plat::BOOL IsBatchMode() const override { return m_batchMode; }
    void ClearBatchMode() override { m_batchMode = plat::FALSE; }
    plat::BOOL IsStopRequested() const override { return m_stopRequested; }
    void SetStopRequested(plat::BOOL requested) override { m_stopRequested = requested; }
    void OnRunEnded(plat::BOOL complete) override;
    plat::BOOL IsEndingProgram() const override { return m_endingProgram; }

    // Batch mode: the view takes the source and the settings file (none: the saved settings), the run starts,
    // and once it has ended the main window closes, unless the user stopped a file run.
    void EncodeFromCommandLine(const std::string& source, const std::optional<std::string>& settings);
    // Blocks on the event loop until the run started last has gone through its end steps, dispatching each
    // message as it comes; FALSE when the application is quitting.
    plat::BOOL WaitForRunEnd();
    // SIGINT, SIGTERM or SIGHUP: the dialogs open are cancelled, the run going on stops as by the Stop
    // command (but what it would replace stays as it was) and the program ends once the run's end steps are
    // done, as by the Close command (the window of a batch run stores no preferences); a further signal
    // meanwhile only cancels the dialogs open then.
    void OnTerminationSignal();
    // The last run ended with a complete destination (status 1082).
    plat::BOOL LastRunComplete() const { return m_lastRunComplete; }
    // A start reached the view and its run has not gone through its end steps yet.
    plat::BOOL IsRunUnderway() const { return m_encoding || m_runUnderway; }

    // CViewFrame.
    CCodecDll* GetCodecList() const override { return m_pCodecList; }
    CSettings* GetSettings() const override { return m_pSettings; }
    CWavePlayer* GetPlayer() const override { return m_pPlayer; }
    const QFont* GetTabFont() const override { return m_tabFont ? &*m_tabFont : nullptr; }
    void SetTabFont(const QFont& font) override { m_tabFont = font; }
    const BitmapInfo* GetBitmapInfo() const override { return &m_bitmapInfo; }
    plat::BOOL TakeFitWindowToView() override;
    void ResetCancelRequest() override { m_drawingCancelled = plat::FALSE; }
    QWidget* GetMainWindow() override { return this; }
    // The caption: the document's title and the program's name.
    void SetDocumentTitle(const std::string& title) override;

    plat::BOOL TakeStopRequest();
    // Blocks on the event loop until a message or event arrives or timeoutMs pass, then dispatches: the
    // wait of a loop that waits for a state change.
    plat::BOOL WaitForMessages(plat::DWORD timeoutMs);
    // The source of a dropped file list: the first that the view takes, skipping screen savers.
    void OnDropFiles(const QStringList& paths);

    // The frame's window handle: the owner of its boxes; WM_COMMAND sent to it goes the commands' route.
    plat::HWND GetSafeHwnd() const { return m_hwnd; }
    plat::LRESULT HandleMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                plat::LPARAM lParam) override;

    CFrameView* ActiveView() const { return m_view.get(); }
    QToolBar* ToolBar() const { return m_toolBar; }
    const CCommandActions& Actions() const { return m_actions; }
    QString StatusPaneText(int pane) const;
    const std::string& ProgramDirectory() const { return m_programDirectory; }
    CommandId ViewCommand() const { return m_viewCommand; }
    std::uint32_t StopTimeout() const { return m_stopTimeout; }
    plat::BOOL FitWindowToView() const { return m_fitWindowToView; }
    void SetBatchMode(plat::BOOL batch) { m_batchMode = batch; }
    // The "Maximize" preference asked for a maximized window.
    bool StartsMaximized() const { return m_maximizeAtShow != plat::FALSE; }

    // The clock pane's text for a time of day.
    static QString ClockText(const QTime& time);

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // None: the bars are shown and hidden through the View menu alone, which keeps their state.
    QMenu* createPopupMenu() override { return nullptr; }

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QSize MinimumTrackingSize() const;
    void UpdateCommandStates();
    QAction* AddAction(CommandId id, const QString& text, const QKeySequence& key = {});
    void RegisterCommands();
    void ReadPreferences(plat::BOOL startedWithCommandLine);
    // FALSE when the store did not take every preference.
    plat::BOOL StorePreferences();
    void ApplyPlacement();
    // Makes the view of that kind and puts it in place of the current one.
    void InstallView(FrameViewKind kind);
    void UpdateRoute();

    bool IsEncodingView() const { return m_encodingView != nullptr; }
    bool IsDrawing() const { return IsEncodingView() && m_encodingView->IsDrawingSignal(); }
    bool IsBusy() const { return m_encoding || m_stopRequested || IsDrawing(); }

    void OnStartEncoding();
    void OnStopEncoding();
    void OnSwitchView(CommandId id);
    void OnRefreshClockPane();
    void OnRefreshMessagePane();
    // Whether the window may close now.
    bool OnClose();

    CSettings* m_pSettings;
    ViewFactory m_views;
    plat::HWND m_hwnd = nullptr;
    std::string m_clockText;
    CCodecDll* m_pCodecList = nullptr;
    std::unique_ptr<CInternalWindow> m_pInternalWindow;
    CWavePlayer* m_pPlayer = nullptr;
    plat::BOOL m_encoding = plat::FALSE;
    plat::BOOL m_displayOff = plat::FALSE;
    plat::BOOL m_stopRequested = plat::FALSE;
    std::string m_programDirectory;
    plat::BOOL m_errorCorrection = plat::TRUE;
    plat::BOOL m_batchMode = plat::FALSE;
    plat::BOOL m_fitWindowToView = plat::FALSE;
    QBasicTimer m_clockTimer;
    plat::DWORD m_lastPumpTick = 0;
    plat::BOOL m_toolBarShown = plat::TRUE;
    plat::BOOL m_statusBarShown = plat::TRUE;
    CEncodingFrameView* m_pRunView = nullptr;
    std::string m_statusText;
    std::uint32_t m_stopTimeout = 0;
    plat::DWORD m_stopTick = 0;
    CommandId m_viewCommand = ID_VIEW_ENCODING;
    plat::BOOL m_drawingCancelled = plat::FALSE;
    plat::BOOL m_maximizeAtShow = plat::FALSE;
    std::optional<QFont> m_tabFont;
    BitmapInfo m_bitmapInfo;
    plat::BOOL m_runUnderway = plat::FALSE;
    plat::BOOL m_lastRunComplete = plat::FALSE;
    plat::BOOL m_closeOnRunEnd = plat::FALSE;
    plat::BOOL m_inBatchWait = plat::FALSE;
    // A termination signal came: the program ends once the run going on has ended.
    plat::BOOL m_endingProgram = plat::FALSE;

    std::unique_ptr<CFrameView> m_view;
    // The view in place as the encoding view; null while another view is.
    CEncodingFrameView* m_encodingView = nullptr;
    CCommandTarget* m_app = nullptr;
    CCommandRouter m_router;
    CCommandActions m_actions{m_router};
    QToolBar* m_toolBar = nullptr;
    std::vector<std::pair<CommandId, QAction*>> m_toolButtons;
    QLabel* m_promptPane = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_clockPane = nullptr;
};
