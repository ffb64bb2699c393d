// The frame's commands and their states: start and stop routed to the view, the display and error
// correction switches, the view switch, the bars, closing.
#include <QCloseEvent>
#include <QStatusBar>

#include "app/MainFrame.h"
#include "app/TerminationSignals.h"
#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "dialogs/NetworkPrefsWnd.h"
#include "engine/EngineIds.h"
#include "plat/message_queue.h"

namespace {

constexpr unsigned kFlavorWithoutErrorCorrection = 1;

} // namespace

void CMainFrame::RegisterCommands() {
    OnCommand(ID_START_ENCODING, [this] { OnStartEncoding(); });
    OnCommand(ID_STOP_ENCODING, [this] { OnStopEncoding(); });
    OnCommand(ID_SHOW_AUDIO_SIGNAL, [this] {
        m_displayOff = !m_displayOff;
        if (m_view) m_view->ResetSignalPanels();
    });
    OnCommand(ID_ERROR_CORRECTION, [this] { m_errorCorrection = !m_errorCorrection; });
    OnCommand(ID_NETWORK_OPTIONS, [this] {
        CNetworkPrefsDlg dialog(this, m_pSettings);
        dialog.DoModal();
    });
    OnCommand(ID_VIEW_ENCODING, [this] { OnSwitchView(ID_VIEW_ENCODING); });
    OnCommand(ID_VIEW_EVENTS, [this] { OnSwitchView(ID_VIEW_EVENTS); });
    OnCommand(ID_INDICATOR_CLOCK, [this] { OnRefreshClockPane(); });
    OnCommand(ID_INDICATOR_MESSAGE, [this] { OnRefreshMessagePane(); });
    OnCommand(ID_APP_EXIT, [this] { close(); });
    OnCommand(ID_VIEW_TOOLBAR, [this] {
        m_toolBarShown = !m_toolBarShown;
        if (m_toolBar != nullptr) m_toolBar->setVisible(m_toolBarShown != plat::FALSE);
    });
    OnCommand(ID_VIEW_STATUS_BAR, [this] {
        m_statusBarShown = !m_statusBarShown;
        statusBar()->setVisible(m_statusBarShown != plat::FALSE);
    });

    const auto enabledWhenIdle = [this](CCmdUI& ui) { ui.Enable(!IsBusy()); };
    OnUpdate(ID_START_ENCODING, enabledWhenIdle);
    OnUpdate(ID_CLEAR, enabledWhenIdle);
    OnUpdate(ID_NETWORK_OPTIONS, enabledWhenIdle);
    OnUpdate(ID_STOP_ENCODING, [this](CCmdUI& ui) { ui.Enable(m_encoding || IsDrawing()); });
    OnUpdate(ID_SHOW_AUDIO_SIGNAL, [this](CCmdUI& ui) {
        ui.SetCheck(m_displayOff ? 0 : 1);
        ui.Enable(!IsBusy());
    });
    for (CommandId id : {ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
        OnUpdate(id, [](CCmdUI& ui) { ui.Enable(false); });
    }
    OnUpdate(ID_ERROR_CORRECTION, [this](CCmdUI& ui) {
        const CCodecDll* codec = IsEncodingView() ? m_encodingView->ChosenCodec() : nullptr;
        if (codec != nullptr && codec->GetFlavor() == kFlavorWithoutErrorCorrection) {
            ui.SetCheck(0);
            ui.Enable(false);
            return;
        }
        ui.SetCheck(m_errorCorrection ? 1 : 0);
        ui.Enable(!m_encoding);
    });
    // Switching destroys the current view, which owns a run's objects and a drawing's state.
    const auto switchState = [this](CCmdUI& ui) {
        ui.SetCheck(ui.GetId() == m_viewCommand ? 1 : 0);
        ui.Enable(!IsBusy());
    };
    OnUpdate(ID_VIEW_ENCODING, switchState);
    OnUpdate(ID_VIEW_EVENTS, switchState);
    const auto barState = [this](CCmdUI& ui) {
        ui.SetCheck((ui.GetId() == ID_VIEW_TOOLBAR ? m_toolBarShown : m_statusBarShown) ? 1 : 0);
    };
    OnUpdate(ID_VIEW_TOOLBAR, barState);
    OnUpdate(ID_VIEW_STATUS_BAR, barState);
}

void CMainFrame::OnStartEncoding() {
    if (m_encoding || m_stopRequested) return;
    m_stopTick = 0;
    if (IsEncodingView()) {
        m_encoding = plat::TRUE;
        m_pRunView = m_encodingView;
        m_lastRunComplete = plat::FALSE;
        QMetaObject::invokeMethod(
            &m_view->Widget(),
            [this, view = m_pRunView] {
                // A signal that came meanwhile stops the start before its run writes anything.
                CTerminationSignals::TakePending();
                // A start stopped before it reached the view is dropped: nothing would end the run it began.
                if (m_encodingView != view || m_pRunView != view) return;
                m_runUnderway = plat::TRUE;
                view->HandleCommand(MakeCommandParam(ID_ENCODING_START, BN_CLICKED));
            },
            Qt::QueuedConnection);
    }
    UpdateToolBar();
}

void CMainFrame::OnStopEncoding() {
    // A start that has not reached the view yet is only dropped: no run would end and clear the request.
    if (m_encoding && m_runUnderway) m_stopRequested = plat::TRUE;
    if (m_pRunView != nullptr) {
        m_pRunView->StopEncoding();
        m_encoding = plat::FALSE;
        m_pRunView = nullptr;
    }
    m_stopTick = plat::GetTickCount();
    if (IsDrawing()) m_drawingCancelled = plat::TRUE;
    UpdateToolBar();
}

plat::BOOL CMainFrame::TakeStopRequest() {
    const plat::BOOL was = m_stopRequested;
    m_stopRequested = plat::FALSE;
    return was;
}

void CMainFrame::OnSwitchView(CommandId id) {
    if (id == m_viewCommand) return;
    if (IsBusy()) return;
    if (id != ID_VIEW_ENCODING && id != ID_VIEW_EVENTS) return;
    InstallView(id == ID_VIEW_ENCODING ? FrameViewKind::Encoding : FrameViewKind::Events);
    m_viewCommand = id;
    if (m_view) m_view->OnInitialUpdate();
}

bool CMainFrame::OnClose() {
    if (m_encoding && !m_stopRequested) {
        ReportError(m_hwnd, IDS_STOP_BEFORE_CLOSING);
        return false;
    }
    // A stopped run still drains its buffers: the window closes once the run has ended, as after the stop.
    if (m_stopRequested && IsEncodingView()) {
        m_encodingView->SetCloseWhenStopped(plat::TRUE);
        return false;
    }
    if (IsDrawing()) {
        m_encodingView->SetCloseWhenStopped(plat::TRUE);
        SendCommand(ID_STOP_ENCODING);
        return false;
    }
    // The end steps of a run that has been stopped (finishing the destination) are not cut short.
    if (m_runUnderway) {
        m_closeOnRunEnd = plat::TRUE;
        return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!OnClose()) {
        event->ignore();
        return;
    }
    if (!StorePreferences()) ReportError(m_hwnd, IDS_PREFERENCES_NOT_SAVED);
    m_clockTimer.stop();
    event->accept();
}

void CMainFrame::PostClose() {
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}
