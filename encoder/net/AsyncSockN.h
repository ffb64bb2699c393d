// The per-thread hidden window that receives the sockets library's asynchronous notices and hands them
// to the connections registered with it.
#pragma once

#include <thread>
#include <unordered_map>

#include "plat/message_queue.h"
#include "plat/winsock.h"

class CSockConnection;

inline constexpr plat::UINT WM_SOCK_CLOSE_NOTIFIER = plat::WM_USER + 100; // 1124
inline constexpr plat::UINT WM_SOCK_EVENT = plat::WM_USER + 101;          // 1125
inline constexpr plat::UINT WM_SOCK_LOOKUP_DONE = plat::WM_USER + 102;    // 1126

class CAsyncSockN {
public:
    // The calling thread's notifier; with create, one is made when there is none (null when its window
    // could not be created).
    static CAsyncSockN* FromThread(plat::BOOL create, plat::HINSTANCE instance);
    static plat::LRESULT AsyncNotifyProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                         plat::LPARAM lParam);

    // Asks for the connection's socket events and counts it as pending.
    void Register(CSockConnection* connection);
    void Forget(CSockConnection* connection);

    CAsyncSockN* m_next;
    plat::HWND m_window;
    plat::BOOL m_valid;
    std::thread::id m_threadId;
    plat::HINSTANCE m_instance;
    int m_pending;
    std::unordered_map<std::uintptr_t, CSockConnection*>* m_map; // by socket or lookup handle

private:
    explicit CAsyncSockN(plat::HINSTANCE instance);
    ~CAsyncSockN();
    void CreateNotifyWindow();
    void Unlink();
};

// The head of the process-wide list of notifiers.
extern CAsyncSockN* g_pAsyncSockList;
