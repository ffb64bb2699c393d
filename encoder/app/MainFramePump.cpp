// The message pump of the run's work loops, their blocking wait, and the stop time-out question.
#include "app/MainFrame.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "plat/message_queue.h"
#include "player/DispatchPendingMessages.h"

namespace {

// Loops that call the pump for every block dispatch only this often and otherwise go on at once.
constexpr plat::DWORD kPumpThrottleMs = 750;

} // namespace

plat::BOOL CMainFrame::PumpMessages() {
    const plat::DWORD now = plat::GetTickCount();
    if (static_cast<plat::DWORD>(now - m_lastPumpTick) < kPumpThrottleMs) return plat::TRUE;
    m_lastPumpTick = now;
    return DispatchPendingMessages();
}

plat::BOOL CMainFrame::WaitForMessages(plat::DWORD timeoutMs) { return WaitAndDispatchMessages(timeoutMs); }

void CMainFrame::CheckStopTimeout() {
    if (m_stopTick == 0) return;
    if (static_cast<plat::DWORD>(plat::GetTickCount() - m_stopTick) < m_stopTimeout) return;
    const int answer = plat::MessageBox(m_hwnd, LoadString(IDS_STOP_TIMEOUT_QUESTION), LoadString(IDS_ERROR_CAPTION),
                                        plat::MB_RETRYCANCEL);
    if (answer == plat::IDCANCEL) {
        TakeStopRequest();
    } else {
        m_stopTick = plat::GetTickCount();
    }
}
