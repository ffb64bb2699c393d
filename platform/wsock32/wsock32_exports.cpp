// The 47 exports of WSOCK32.so under their plain names, each carried out over BSD sockets.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "bsd_sockets.h"
#include "plat/winsock.h"

#ifndef QD_WSOCK_REPORTED_VERSION
// The version word that WSAStartup reports as both the current and the highest version; a build
// may define its own.
#define QD_WSOCK_REPORTED_VERSION 0x0101
#endif

namespace plat {

// Declared from the one list, under names of our own: the C library declares some of the plain names.
#define QD_WSOCK32_DECLARE(result, id, name, params)                                                                   \
    extern "C" __attribute__((visibility("default"))) result Ws_##id params __asm__(name);
// Declares each listed entry point as Ws_<id>, with the asm label giving the exported symbol the
// plain name, so these functions reach no C library declaration. The next expansion checks each
// definition's type against the matching wsock proc type at compile time.
QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_DECLARE)
#undef QD_WSOCK32_DECLARE

#define QD_WSOCK32_CHECK(result, id, name, params)                                                                     \
    static_assert(std::is_same_v<decltype(&Ws_##id), wsock::id##Proc>, name);
QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_CHECK)
#undef QD_WSOCK32_CHECK

namespace {

// Number of successful WSAStartup calls not yet matched by WSACleanup.
int g_startups = 0;

// Test builds name a file in QD_WSOCK_LOG that gets one line per start and clean-up.
void LogCall([[maybe_unused]] const char* what) {
#ifdef QD_WSOCK_CALL_LOG
    if (const char* path = std::getenv("QD_WSOCK_LOG")) {
        if (FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", what);
            std::fclose(f);
        }
    }
#endif
}

// Reverses the four bytes whatever the host's order: 0x12345678 becomes 0x78563412. The
// conversions to and from network order both use it.
u_long Swap32(u_long v) { return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24); }
u_short Swap16(u_short v) { return static_cast<u_short>((v << 8) | (v >> 8)); }

// Shared answer of the asynchronous lookups, which are not carried out: no handle and
// WSAEOPNOTSUPP.
HANDLE NoAsync() {
    bsd::SetLastError(WSAEOPNOTSUPP);
    return nullptr;
}

} // namespace

SOCKET Ws_accept(SOCKET s, sockaddr* addr, int* addrlen) { return bsd::Accept(s, addr, addrlen); }
int Ws_bind(SOCKET s, const sockaddr* name, int namelen) { return bsd::Bind(s, name, namelen); }
int Ws_closesocket(SOCKET s) { return bsd::CloseSocket(s); }
int Ws_connect(SOCKET s, const sockaddr* name, int namelen) { return bsd::Connect(s, name, namelen); }
int Ws_ioctlsocket(SOCKET s, LONG cmd, u_long* argp) { return bsd::IoctlSocket(s, cmd, argp); }
int Ws_getpeername(SOCKET s, sockaddr* name, int* namelen) { return bsd::GetPeerName(s, name, namelen); }
int Ws_getsockname(SOCKET s, sockaddr* name, int* namelen) { return bsd::GetSockName(s, name, namelen); }
int Ws_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    return bsd::GetSockOpt(s, level, optname, optval, optlen);
}
u_long Ws_htonl(u_long hostlong) { return Swap32(hostlong); }
u_short Ws_htons(u_short hostshort) { return Swap16(hostshort); }
u_long Ws_inet_addr(const char* cp) { return bsd::InetAddr(cp); }
char* Ws_inet_ntoa(in_addr in) { return bsd::InetNtoa(in); }
int Ws_listen(SOCKET s, int backlog) { return bsd::Listen(s, backlog); }
u_long Ws_ntohl(u_long netlong) { return Swap32(netlong); }
u_short Ws_ntohs(u_short netshort) { return Swap16(netshort); }
int Ws_recv(SOCKET s, char* buf, int len, int flags) { return bsd::Recv(s, buf, len, flags); }
int Ws_recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    return bsd::RecvFrom(s, buf, len, flags, from, fromlen);
}
// The first argument is not needed, because Select walks the sets' own counts.
int Ws_select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
    return bsd::Select(readfds, writefds, exceptfds, timeout);
}
int Ws_send(SOCKET s, const char* buf, int len, int flags) { return bsd::Send(s, buf, len, flags); }
int Ws_sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    return bsd::SendTo(s, buf, len, flags, to, tolen);
}
int Ws_setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    return bsd::SetSockOpt(s, level, optname, optval, optlen);
}
int Ws_shutdown(SOCKET s, int how) { return bsd::Shutdown(s, how); }
SOCKET Ws_socket(int af, int type, int protocol) { return bsd::Socket(af, type, protocol); }
hostent* Ws_gethostbyaddr(const char* addr, int len, int type) { return bsd::GetHostByAddr(addr, len, type); }
hostent* Ws_gethostbyname(const char* name) { return bsd::GetHostByName(name); }
int Ws_gethostname(char* name, int namelen) { return bsd::GetHostName(name, namelen); }
servent* Ws_getservbyport(int port, const char* proto) { return bsd::GetServByPort(port, proto); }
servent* Ws_getservbyname(const char* name, const char* proto) { return bsd::GetServByName(name, proto); }
protoent* Ws_getprotobynumber(int proto) { return bsd::GetProtoByNumber(proto); }
protoent* Ws_getprotobyname(const char* name) { return bsd::GetProtoByName(name); }

// The result is the error code itself, not SOCKET_ERROR, and the last error is left alone.
int Ws_WSAStartup(WORD versionRequested, WSADATA* data) {
    LogCall("WSAStartup");
    if (!data) return WSAEFAULT;
    // Version 1.1 is the highest there is; 1.0 and below are not offered.
    if (LOBYTE(versionRequested) < 1 || (LOBYTE(versionRequested) == 1 && HIBYTE(versionRequested) < 1)) {
        // Requests such as 0x0001 are refused. Anything from 1.1 up, 0x0202 for example, is
        // accepted, and the version reported back is the one above.
        return WSAVERNOTSUPPORTED;
    }
    // The record is cleared first, so any field not set below reads as zero.
    std::memset(data, 0, sizeof *data);
    data->wVersion = QD_WSOCK_REPORTED_VERSION;
    data->wHighVersion = QD_WSOCK_REPORTED_VERSION;
    std::snprintf(data->szDescription, sizeof data->szDescription, "Quendel sockets over BSD sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 65467;
    // Only a successful start is counted, so each one allows exactly one WSACleanup.
    ++g_startups;
    return 0;
}

int Ws_WSACleanup() {
    LogCall("WSACleanup");
    // A clean-up with no start outstanding fails with WSANOTINITIALISED.
    if (g_startups == 0) {
        bsd::SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --g_startups;
    return 0;
}

void Ws_WSASetLastError(int error) { bsd::SetLastError(error); }
int Ws_WSAGetLastError() { return bsd::LastError(); }
// Blocking calls run straight on the system calls, so no call is ever in progress to report or
// cancel.
BOOL Ws_WSAIsBlocking() { return FALSE; }
int Ws_WSAUnhookBlockingHook() { return 0; }
// Blocking hooks are not supported: no previous hook comes back, and the error is WSAEOPNOTSUPP.
FARPROC Ws_WSASetBlockingHook(FARPROC) {
    bsd::SetLastError(WSAEOPNOTSUPP);
    return nullptr;
}
// With no blocking call to cancel, cancelling always fails with WSAEINVAL.
int Ws_WSACancelBlockingCall() {
    bsd::SetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}

// None of the six asynchronous lookups starts a request; each returns a null handle.
HANDLE Ws_WSAAsyncGetServByName(HWND, u_int, const char*, const char*, char*, int) { return NoAsync(); }
HANDLE Ws_WSAAsyncGetServByPort(HWND, u_int, int, const char*, char*, int) { return NoAsync(); }
HANDLE Ws_WSAAsyncGetProtoByName(HWND, u_int, const char*, char*, int) { return NoAsync(); }
HANDLE Ws_WSAAsyncGetProtoByNumber(HWND, u_int, int, char*, int) { return NoAsync(); }
HANDLE Ws_WSAAsyncGetHostByName(HWND, u_int, const char*, char*, int) { return NoAsync(); }
HANDLE Ws_WSAAsyncGetHostByAddr(HWND, u_int, const char*, int, int, char*, int) { return NoAsync(); }
// No asynchronous request can exist, so cancelling one always fails with WSAEINVAL.
int Ws_WSACancelAsyncRequest(HANDLE) {
    bsd::SetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}
// Window notification of socket events is not supported; Select is the way to wait.
int Ws_WSAAsyncSelect(SOCKET, HWND, u_int, LONG) {
    bsd::SetLastError(WSAEOPNOTSUPP);
    return SOCKET_ERROR;
}

#ifndef QD_WSOCK_WITHOUT_FDISSET
// A null set holds nothing; otherwise the set is searched in order, reading no more than
// WINSOCK_FD_SETSIZE entries, the same bound Select uses.
int Ws_WSAFDIsSet(SOCKET fd, fd_set* set) {
    if (!set) return 0;
    for (u_int i = 0; i < set->fd_count && i < static_cast<u_int>(WINSOCK_FD_SETSIZE); ++i) {
        if (set->fd_array[i] == fd) return 1;
    }
    return 0;
}
#endif

} // namespace plat
