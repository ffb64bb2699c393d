/*
 * A client TCP connection that starts a non-blocking connect through the calling thread's notifier
 * and is then moved through its states by that notifier's messages. Connect is called directly or
 * from OnLookupDone after an address lookup; it creates the socket once, registers with the
 * notifier, and with connectNow starts connecting to the first address. Later connect, read/write
 * and close notices set the state, and TellOwner passes news to the owner.
 */
#include "net/SockConnection.h"

#include <utility>

#include "net/AsyncSockN.h"
#include "net/WinsockLib.h"

CSockConnection::CSockConnection(CSockOwner* owner, plat::HINSTANCE instance, plat::u_short port,
                                 std::vector<plat::u_long> addresses, plat::BOOL connectNow)
        : m_socket(plat::INVALID_SOCKET), m_lastError(0), m_connectStarted(0), m_owner(owner), m_connectNow(connectNow),
          m_instance(instance), m_port(port), m_addresses(std::move(addresses)), m_notifier(nullptr),
          m_state(SOCKSTATE_CLOSED) {}

CSockConnection::~CSockConnection() {
    // Still registered: the notifier must not keep a pointer to us.
    for (CAsyncSockN* n = g_pAsyncSockList; n; n = n->m_next) {
        // Only a notifier still in the list is asked to forget, so a deleted one is never reached
        // through m_notifier.
        if (n == m_notifier) n->Forget(this);
    }
    if (m_socket != plat::INVALID_SOCKET && g_pWinsockLib && g_pWinsockLib->m_started) {
        g_pWinsockLib->fn_closesocket(m_socket);
    }
}

void CSockConnection::Fail() {
    // Every failure records this same error code, whatever the cause.
    m_lastError = SOCKERR_CONNECT_REFUSED;
    m_state = SOCKSTATE_CONNECT_FAILED;
}

void CSockConnection::Connect() {
    m_notifier = CAsyncSockN::FromThread(plat::TRUE, m_instance);
    CWinsockLib* lib = g_pWinsockLib;
    // Without a started library, a notifier or an address there is nothing to connect with.
    if (!m_notifier || !lib || !lib->m_started || m_addresses.empty()) {
        Fail();
        return;
    }
    // The socket is kept across calls, so a second Connect reuses it.
    if (m_socket == plat::INVALID_SOCKET) {
        m_socket = lib->fn_socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        if (m_socket == plat::INVALID_SOCKET) {
            Fail();
            return;
        }
    }
    // Registering before the connect lets the FD_CONNECT notice find this connection in the
    // notifier's map.
    m_notifier->Register(this);
    plat::sockaddr_in address{};
    address.sin_family = static_cast<short>(plat::AF_INET);
    address.sin_port = lib->fn_htons(m_port);
    address.sin_addr.s_addr = m_addresses.front();
    // Without connectNow the connection is only registered and its state is left as it was.
    if (!m_connectNow) return;
    if (lib->fn_connect(m_socket, reinterpret_cast<const plat::sockaddr*>(&address), sizeof address) ==
        plat::SOCKET_ERROR) {
        const int error = lib->fn_WSAGetLastError();
        // These codes mean the connect goes on in the background; its outcome arrives later as
        // FD_CONNECT.
        if (error != plat::WSAEWOULDBLOCK && error != plat::WSAEINPROGRESS) {
            Fail();
            return;
        }
    }
    m_state = SOCKSTATE_CONNECTING;
    m_connectStarted = 1;
}

void CSockConnection::OnLookupDone(plat::BOOL succeeded) {
    if (!succeeded) {
        m_state = SOCKSTATE_LOOKUP_FAILED;
        return;
    }
    m_state = SOCKSTATE_CONNECTING;
    Connect();
}

void CSockConnection::TellOwner() {
    if (m_owner) m_owner->OnSocketNotify(3, 0);
}
