// Message windows: window classes, creation and destruction, window words, messages.
#pragma once

#include "plat/types.h"

namespace plat {

// Window messages the system uses.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;

// Class styles.
inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

// Window styles.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_POPUP = 0x80000000;

// Window-word indexes below 0; indexes from 0 up address the extra window bytes.
inline constexpr int GWLP_USERDATA = -21;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0; // extra window bytes, kept in pointer-sized words
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// Passed with WM_NCCREATE and WM_CREATE as lParam.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

// An atom given in place of a class name.
inline const char* MAKEINTATOM(ATOM atom) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(atom)); }

// 0 when a class of that name exists already (names compare without regard to case).
ATOM RegisterClass(const WNDCLASS* wndClass);
// FALSE when the class is unknown or still has windows.
BOOL UnregisterClass(const char* className, HINSTANCE instance);

// Sends WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it: the window is destroyed);
// a failed creation returns null. The parent is the owner: its destruction destroys this window first.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param);

// Destroys owned windows first, then sends WM_DESTROY and WM_NCDESTROY; kills the window's timers and
// drops the messages still queued for it.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);

// Window words: index from 0 up in the extra window bytes, or GWLP_USERDATA. Return the previous value
// (0 and the last error ERROR_INVALID_PARAMETER for an index outside the window's bytes).
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND window, int index);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);

// WM_NCCREATE gives TRUE, WM_CLOSE destroys the window, everything else 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Cursors exist only as class attributes here.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(32512));
HCURSOR LoadCursor(HINSTANCE instance, const char* name);

} // namespace plat
