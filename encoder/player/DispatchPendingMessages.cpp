#include "player/DispatchPendingMessages.h"

#include "plat/message_queue.h"

namespace {

void WakeUp(plat::HWND, plat::UINT, plat::UINT_PTR, plat::DWORD) {}

// The quit message stays the program's: whoever runs the main loop must still see it.
plat::BOOL Requit(const plat::MSG& msg) {
    plat::PostQuitMessage(static_cast<int>(msg.wParam));
    return plat::FALSE;
}

} // namespace

plat::BOOL DispatchPendingMessages() {
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) return Requit(msg);
        plat::TranslateMessage(&msg);
        plat::DispatchMessage(&msg);
    }
    return plat::TRUE;
}

plat::BOOL WaitAndDispatchMessages(plat::DWORD timeoutMs) {
    plat::MSG msg;
    if (timeoutMs == 0 || plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_NOREMOVE)) return DispatchPendingMessages();
    // A thread timer bounds the blocking wait: its message ends GetMessage at the latest.
    const plat::UINT_PTR timer = plat::SetTimer(nullptr, 0, timeoutMs, &WakeUp);
    if (timer == 0) return DispatchPendingMessages();
    const plat::BOOL got = plat::GetMessage(&msg, nullptr, 0, 0);
    plat::KillTimer(nullptr, timer);
    if (got == 0) return Requit(msg);
    if (got > 0 && !(msg.message == plat::WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer)) {
        plat::TranslateMessage(&msg);
        plat::DispatchMessage(&msg);
    }
    return DispatchPendingMessages();
}
