/*
 * Keeps one hidden notification window per thread, found through a process-wide singly linked
 * list, and routes the socket library's asynchronous messages posted to that window to the
 * connections held in the notifier's map. FromThread makes a notifier on demand and links it only
 * once its window exists; the window procedure finds the object through the pointer stored when
 * the window is created. Registering a connection maps its socket to it and raises the pending
 * count, a lookup-done message lowers it and posts a close request, and the close request destroys
 * the window only when nothing is pending. The window's final destroy message unlinks and deletes
 * the object.
 */
#include "net/AsyncSockN.h"

#include <new>

#include "net/SockConnection.h"
#include "net/WinsockLib.h"
#include "plat/window.h"

CAsyncSockN* g_pAsyncSockList = nullptr;

namespace {

const char kClassName[] = "TL_Internal_Sock_Async";
plat::ATOM g_classAtom = 0;

// Reads the object pointer that WM_NCCREATE stored in the window's extra slot; it is null once
// WM_NCDESTROY has cleared it.
CAsyncSockN* ObjectOf(plat::HWND window) { return reinterpret_cast<CAsyncSockN*>(plat::GetWindowLongPtr(window, 0)); }

} // namespace

CAsyncSockN::CAsyncSockN(plat::HINSTANCE instance)
        : m_next(nullptr), m_window(nullptr), m_valid(plat::FALSE), m_threadId(std::this_thread::get_id()),
          m_instance(instance), m_pending(0),
          m_map(new (std::nothrow) std::unordered_map<std::uintptr_t, CSockConnection*>(10)) {
    // When the map cannot be allocated no window is made, m_valid stays FALSE, and FromThread
    // deletes the object.
    if (m_map) CreateNotifyWindow();
}

// Frees only the map; the window is destroyed separately, and its WM_NCDESTROY is what deletes a
// linked notifier.
CAsyncSockN::~CAsyncSockN() { delete m_map; }

void CAsyncSockN::CreateNotifyWindow() {
    // The class is registered once per process; a failed registration is retried after
    // unregistering any class of the same name for this instance.
    if (!g_classAtom) {
        plat::WNDCLASS wc{};
        wc.lpfnWndProc = &CAsyncSockN::AsyncNotifyProc;
        wc.cbWndExtra = 4;
        wc.hInstance = m_instance;
        wc.lpszClassName = kClassName;
        g_classAtom = plat::RegisterClass(&wc);
        if (!g_classAtom) {
            plat::UnregisterClass(kClassName, m_instance);
            g_classAtom = plat::RegisterClass(&wc);
        }
    }
    // Passing this as the creation parameter lets WM_NCCREATE store the object in the window
    // before any other message can reach the procedure.
    plat::HWND window = plat::CreateWindowEx(0, kClassName, "Quendel Internal Messages", 0, 0, 0, 0, 0, nullptr,
                                             nullptr, m_instance, this);
    m_window = window;
    m_valid = window ? plat::TRUE : plat::FALSE;
}

// A thread reuses its notifier, found by thread id; a new one is linked at the head only after its
// window exists, so a failed one never enters the list.
CAsyncSockN* CAsyncSockN::FromThread(plat::BOOL create, plat::HINSTANCE instance) {
    const std::thread::id self = std::this_thread::get_id();
    for (CAsyncSockN* n = g_pAsyncSockList; n; n = n->m_next) {
        if (n->m_threadId == self) return n;
    }
    if (!create) return nullptr;
    auto* notifier = new (std::nothrow) CAsyncSockN(instance);
    if (!notifier) return nullptr;
    if (!notifier->m_valid) {
        delete notifier;
        return nullptr;
    }
    notifier->m_next = g_pAsyncSockList;
    g_pAsyncSockList = notifier;
    return notifier;
}

void CAsyncSockN::Unlink() {
    // Walking by pointer-to-pointer removes the head without a special case; an object not in the
    // list is left alone, so a second call does nothing.
    for (CAsyncSockN** p = &g_pAsyncSockList; *p; p = &(*p)->m_next) {
        if (*p == this) {
            *p = m_next;
            m_next = nullptr;
            return;
        }
    }
}

void CAsyncSockN::Register(CSockConnection* connection) {
    if (g_pWinsockLib && g_pWinsockLib->fn_WSAAsyncSelect) {
        g_pWinsockLib->fn_WSAAsyncSelect(connection->m_socket, m_window, WM_SOCK_EVENT,
                                         plat::FD_READ | plat::FD_WRITE | plat::FD_CONNECT);
    }
    (*m_map)[connection->m_socket] = connection;
    ++m_pending;
}

void CAsyncSockN::Forget(CSockConnection* connection) {
    for (auto it = m_map->begin(); it != m_map->end();) {
        // Every entry that points at the connection goes, whether it is keyed by socket or by
        // lookup handle.
        it = it->second == connection ? m_map->erase(it) : std::next(it);
    }
}

plat::LRESULT CAsyncSockN::AsyncNotifyProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                           plat::LPARAM lParam) {
    if (message == plat::WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const plat::CREATESTRUCT*>(lParam);
        plat::SetWindowLongPtr(window, 0, reinterpret_cast<plat::LONG_PTR>(cs->lpCreateParams));
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
    CAsyncSockN* self = ObjectOf(window);
    if (!self) return plat::DefWindowProc(window, message, wParam, lParam);

    switch (message) {
    case plat::WM_NCDESTROY:
        plat::SetWindowLongPtr(window, 0, 0);
        // A notifier whose window is still being created is deleted by its creator.
        if (self->m_window == window) {
            self->Unlink(); // however the window went, the list must not keep the object
            self->m_window = nullptr;
            self->m_instance = nullptr;
            self->m_valid = plat::FALSE;
            delete self;
        }
        return 0;

    case WM_SOCK_CLOSE_NOTIFIER:
        // With work pending the request is ignored; the next lookup-done message posts another.
        if (self->m_pending == 0) {
            self->Unlink();
            plat::DestroyWindow(window);
        }
        return 1;

    case WM_SOCK_EVENT: {
        auto it = self->m_map->find(wParam);
        if (it == self->m_map->end()) return 1;
        CSockConnection* connection = it->second;
        const plat::WORD event = plat::WSAGETSELECTEVENT(lParam);
        const plat::WORD error = plat::WSAGETSELECTERROR(lParam);
        // The tests run in order, so a notice carrying a read or write bit together with the
        // connect bit is handled as read/write only.
        if (event & (plat::FD_READ | plat::FD_WRITE)) {
            if (connection->m_state == SOCKSTATE_CONNECTED) connection->TellOwner();
        } else if (event & plat::FD_CONNECT) {
            if (error == 0) {
                connection->m_state = SOCKSTATE_CONNECTED;
                connection->TellOwner();
            } else {
                connection->m_state = SOCKSTATE_CONNECT_FAILED;
            }
        } else if (event & plat::FD_CLOSE) {
            connection->m_state = SOCKSTATE_CLOSED;
        }
        return 1;
    }

    case WM_SOCK_LOOKUP_DONE: {
        // The entry is erased before OnLookupDone because its Connect registers again into the
        // same map. Worked case: pending goes from 1 to 0, a close is posted, Connect's Register
        // raises pending back to 1, and the queued close request then leaves the window standing.
        if (self->m_pending > 0) --self->m_pending;
        plat::PostMessage(window, WM_SOCK_CLOSE_NOTIFIER, 0, 0);
        auto it = self->m_map->find(wParam);
        if (it != self->m_map->end()) {
            CSockConnection* connection = it->second;
            self->m_map->erase(it);
            connection->OnLookupDone(plat::WSAGETASYNCERROR(lParam) == 0 ? plat::TRUE : plat::FALSE);
        }
        return 1;
    }

    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}
