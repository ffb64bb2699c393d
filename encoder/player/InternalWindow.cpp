/*
 * Runs a hidden window of its own class that receives the wave-out completion messages and the
 * player's private wake-up and notify messages. Create registers the class, creates the window and
 * stores this pointer in the window's extra memory, where InternalWndProc reads it back on each
 * message. Destroy undoes these steps. MM_WOM_DONE is handed to the registered player, while the
 * private messages are answered with 1 and do nothing else, so they serve only to wake a waiting
 * message loop.
 */
#include "player/InternalWindow.h"

#include "plat/message_queue.h"
#include "plat/wave.h"
#include "plat/window.h"
#include "player/WavePlayer.h"

namespace {

constexpr plat::UINT kWakeupMessage = plat::WM_USER + 205;
constexpr plat::UINT kNotifyMessage = plat::WM_USER + 206;
constexpr plat::UINT kReservedMessage = plat::WM_USER + 207;

} // namespace

plat::BOOL CInternalWindow::Create(CMainFrame* owner, plat::HINSTANCE instance) {
    m_instance = instance;
    plat::WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = &CInternalWindow::InternalWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.lpszClassName = kInternalWindowClass;
    m_classAtom = plat::RegisterClass(&wc);
    if (m_classAtom == 0) return plat::FALSE;
    // The window has zero size, no parent and no style, so it never appears on screen.
    m_handle = plat::CreateWindowEx(0, kInternalWindowClass, kInternalWindowTitle, 0, 0, 0, 0, 0, nullptr, nullptr,
                                    instance, nullptr);
    if (!m_handle) return plat::FALSE;
    // The pointer is stored only after creation, so messages sent during CreateWindowEx find null,
    // and the window procedure skips them.
    plat::SetWindowLongPtr(m_handle, 0, reinterpret_cast<plat::LONG_PTR>(this));
    m_owner = owner;
    return plat::TRUE;
}

void CInternalWindow::Destroy() {
    // IsWindow guards against a window that has already been destroyed.
    if (m_handle && plat::IsWindow(m_handle)) plat::DestroyWindow(m_handle);
    if (m_classAtom != 0) plat::UnregisterClass(kInternalWindowClass, m_instance);
    m_handle = nullptr;
    m_classAtom = 0;
    // With the player cleared, completions that arrive later are ignored.
    m_player = nullptr;
    m_instance = nullptr;
}

void CInternalWindow::PostWakeup() {
    if (!m_handle || !plat::IsWindow(m_handle)) return;
    plat::MSG msg;
    // A wake-up that is already queued is not posted again, so the queue holds at most one.
    if (plat::PeekMessage(&msg, m_handle, kWakeupMessage, kWakeupMessage, plat::PM_NOREMOVE)) return;
    plat::PostMessage(m_handle, kWakeupMessage, 0, 0);
}

void CInternalWindow::PostNotify(plat::WPARAM wParam, plat::LPARAM lParam) {
    if (m_handle && plat::IsWindow(m_handle)) plat::PostMessage(m_handle, kNotifyMessage, wParam, lParam);
}

// A completion with no player registered belongs to a session that Close has already taken back.
void CInternalWindow::OnWaveOutDone(plat::WPARAM device, plat::LPARAM slot) {
    // The device handle and the buffer header travel in wParam and lParam.
    if (m_player)
        m_player->OnBufferDone(reinterpret_cast<plat::HWAVEOUT>(device), reinterpret_cast<plat::WAVEHDR*>(slot));
}

plat::LRESULT CInternalWindow::InternalWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                               plat::LPARAM lParam) {
    auto* self = reinterpret_cast<CInternalWindow*>(plat::GetWindowLongPtr(window, 0));
    switch (message) {
    case plat::MM_WOM_DONE:
        // self is null for messages that arrive before Create has stored the pointer.
        if (self) self->OnWaveOutDone(wParam, lParam);
        return 0;
    case kWakeupMessage:
    case kNotifyMessage:
    case kReservedMessage:
        return 1;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}
