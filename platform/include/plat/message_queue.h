// The UI thread's message queue: posting, sending, peeking, dispatching, quitting; timers; the clock.
// Qt's event loop (the program's own and every nested one, such as a modal dialog's) dispatches queued
// messages and due timers by itself; a WM_QUIT it meets ends that loop with the quit's code. The program's
// own pump loops use PeekMessage / GetMessage and DispatchMessage.
#pragma once

#include "plat/types.h"
#include "plat/window.h"

namespace plat {

struct POINT {
    LONG x;
    LONG y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Queues the message (FIFO, callable from any thread). A null window posts a message for the thread itself.
// FALSE for a window that does not exist.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure directly (UI thread only); 0 for a window that does not exist.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT is handed out after the posted messages, before timers.
void PostQuitMessage(int exitCode);

// Lets the event loop process its pending events, then looks for a message: posted messages in order,
// then WM_QUIT, then the timers that are due. Window null means every window and the thread's own messages;
// first and last 0 mean every message.
BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT removeFlags);
// Waits for a message; 0 for WM_QUIT, -1 for a bad argument, else nonzero.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG* msg);
// WM_TIMER with a timer procedure calls the procedure; everything else goes to the window procedure.
LRESULT DispatchMessage(const MSG* msg);

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// At most one WM_TIMER is pending per timer: a loop that does not look at the queue for a while gets one
// message, not a backlog. With a null window the id is chosen here; with a window, the window's timer of
// that id is replaced. Returns the timer's id, 0 on failure. Periods below 10 ms count as 10 ms.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);

// Milliseconds of the monotonic clock, wrapping at 32 bits; compare by unsigned difference.
DWORD GetTickCount();

} // namespace plat
