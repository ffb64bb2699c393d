// Batch mode: the run of the command line, the wait for a run's end, the outcome, and the termination
// signals that stop a run.
#include <QApplication>
#include <QDialog>
#include <memory>

#include "app/MainFrame.h"
#include "app/TerminationSignals.h"
#include "batch/ProfileFile.h"
#include "player/DispatchPendingMessages.h"
#include "ui/dialogs/Unattended.h"

namespace {

// The longest one blocking wait lasts before the run's state is looked at again; messages end it earlier.
constexpr plat::DWORD kRunEndWaitMs = 100;

} // namespace

void CMainFrame::EncodeFromCommandLine(const std::string& source, const std::optional<std::string>& settings) {
    m_batchMode = plat::TRUE;
    // A close that the window took while the set-up's dialogs or the wait dispatched would come before the
    // program's own loop runs, and nothing would end that loop: the window closes after the wait.
    m_inBatchWait = plat::TRUE;
    if (IsEncodingView()) {
        std::unique_ptr<CProfileFile> profile;
        if (settings) profile = std::make_unique<CProfileFile>(*settings);
        const plat::BOOL prepared = m_encodingView->ApplyBatchSettings(source, profile.get());
        // From here on the event loop takes the signals; one that came during the set-up means no run.
        CTerminationSignals::EndUntakenSignals(false);
        CTerminationSignals::TakePending();
        if (prepared && !m_endingProgram) OnStartEncoding();
    }
    CTerminationSignals::EndUntakenSignals(false);
    WaitForRunEnd();
    m_inBatchWait = plat::FALSE;
    if (m_batchMode || m_closeOnRunEnd) PostClose();
}

plat::BOOL CMainFrame::WaitForRunEnd() {
    while (IsRunUnderway()) {
        if (!WaitAndDispatchMessages(kRunEndWaitMs)) return plat::FALSE;
    }
    return plat::TRUE;
}

void CMainFrame::OnRunEnded(plat::BOOL complete) {
    m_runUnderway = plat::FALSE;
    m_lastRunComplete = complete;
    if (m_closeOnRunEnd && !m_inBatchWait) PostClose();
}

void CMainFrame::OnTerminationSignal() {
    // Nobody answers a question now: each open dialog is cancelled, so that what asked it goes on to its end,
    // and the boxes of the end steps (where the part went) are lines on standard error.
    SetUnattended(true);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible() && dialog->isModal()) {
            dialog->reject();
        }
    }
    if (m_endingProgram) return;
    m_closeOnRunEnd = plat::TRUE;
    m_endingProgram = plat::TRUE;
    if (m_encoding) {
        // A stop clears batch mode so that the user may go on; a signal ends the program all the same.
        const plat::BOOL batch = m_batchMode;
        SendCommand(ID_STOP_ENCODING);
        m_batchMode = batch;
    }
    if (!IsRunUnderway() && !m_inBatchWait) PostClose();
}
