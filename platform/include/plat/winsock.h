// The sockets library interface (version 1.1): its types and its 47 entry points, declared once for the
// library (WSOCK32.so) and for the binding that loads it by name. The system's socket headers define macros
// of the same names (AF_INET, SOL_SOCKET, ...): a file that needs both takes what it needs from here first.
#pragma once

#include "plat/exports.h"
#include "plat/types.h"

namespace plat {

using u_char = unsigned char;
using u_short = std::uint16_t;
using u_int = std::uint32_t;
using u_long = std::uint32_t;

using SOCKET = std::uintptr_t;
// SOCKET is unsigned, so a failed socket or accept cannot be told by a negative result; it is told
// by this all-ones value, which for a 64-bit uintptr_t is 0xFFFFFFFFFFFFFFFF rather than
// 0xFFFFFFFF.
inline constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
// The entry points that return int report failure with this value; the reason is then read with
// WSAGetLastError.
inline constexpr int SOCKET_ERROR = -1;

// These are the interface's own numbers. The system's headers define macros of the same names, so
// a file including both must take these names from here before those macros exist.
inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
// The socket type, together with the matching IPPROTO_ value, is what socket() takes: SOCK_STREAM
// with IPPROTO_TCP, SOCK_DGRAM with IPPROTO_UDP.
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;
inline constexpr u_long INADDR_ANY = 0;
inline constexpr u_long INADDR_NONE = 0xFFFFFFFFu;

// Flag bits for send, recv and their to/from forms; they may be ORed together.
inline constexpr int MSG_OOB = 0x1;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int MSG_DONTROUTE = 0x4;

// The how argument of shutdown: which direction or directions to close.
inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

// Option level of the socket-wide options below; TCP_NODELAY belongs instead to level IPPROTO_TCP.
inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_KEEPALIVE = 0x0008;
inline constexpr int SO_BROADCAST = 0x0020;
inline constexpr int SO_LINGER = 0x0080;
inline constexpr int SO_OOBINLINE = 0x0100;
inline constexpr int SO_SNDBUF = 0x1001;
inline constexpr int SO_RCVBUF = 0x1002;
inline constexpr int SO_ERROR = 0x1007;
inline constexpr int SO_TYPE = 0x1008;
inline constexpr int TCP_NODELAY = 0x0001;

// Command codes for ioctlsocket: FIONREAD stores the readable byte count in *argp, and FIONBIO
// with a nonzero *argp makes the socket non-blocking. FIONBIO's top bit is set, so it is written
// unsigned and converted; with a 32-bit LONG it is negative.
inline constexpr LONG FIONREAD = 0x4004667F;
inline constexpr LONG FIONBIO = static_cast<LONG>(0x8004667Eu);
inline constexpr LONG SIOCATMARK = 0x40047307;

// Asynchronous select events; the event is in the low word of lParam, the error in the high word.
inline constexpr LONG FD_READ = 0x01;
// These bits are ORed into WSAAsyncSelect's events argument, and one of them comes back in the
// notification's lParam.
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;
// The LPARAM is made unsigned before the word is taken. Example: lParam 0x27460020 gives the event
// 0x20 (FD_CLOSE) here and the error 0x2746 = 10054 (WSAECONNRESET) from WSAGETSELECTERROR.
inline constexpr WORD WSAGETSELECTEVENT(LPARAM l) { return LOWORD(static_cast<DWORD_PTR>(l)); }
inline constexpr WORD WSAGETSELECTERROR(LPARAM l) { return HIWORD(static_cast<DWORD_PTR>(l)); }
// The completion message of a WSAAsyncGet... request carries its error in the same high word; 0
// means success.
inline constexpr WORD WSAGETASYNCERROR(LPARAM l) { return HIWORD(static_cast<DWORD_PTR>(l)); }

// Error codes of WSAGetLastError.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSASYSCALLFAILURE = 10107;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// Holds the address as the network sends it; htonl and ntohl convert to and from host order.
struct in_addr {
    u_long s_addr; // network byte order
};

// Holds 16 bytes (2 + 14), the same size as sockaddr_in (2 + 2 + 4 + 8). A sockaddr_in is
// therefore passed cast to sockaddr* with namelen sizeof(sockaddr_in).
struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};

// h_addr_list ends with a null pointer; each entry points to h_length bytes of address in network
// byte order, 4 for AF_INET.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

// The port is in network byte order, so it is read through ntohs and, as sin_port, used as it is.
struct servent {
    char* s_name;
    char** s_aliases;
    short s_port; // network byte order
    char* s_proto;
};

struct protoent {
    char* p_name;
    char** p_aliases;
    short p_proto;
};

// 64 sockets per set (FD_SETSIZE of the interface; the system headers take that name for a macro).
inline constexpr int WINSOCK_FD_SETSIZE = 64;
// A set lists its sockets: the first fd_count entries of fd_array are members. There is no bit per
// descriptor, so a socket's value is not limited by the set's size and WSAFDIsSet tells
// membership.
struct fd_set {
    u_int fd_count;
    SOCKET fd_array[WINSOCK_FD_SETSIZE];
};

// Its fields are LONG, not the system's time types, so the system's own struct timeval does not
// fit here.
struct timeval {
    LONG tv_sec;
    LONG tv_usec;
};

// Each text field of WSADATA is one byte longer than these lengths, to hold the terminator: 257
// and 129 bytes.
inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    u_short iMaxSockets;
    u_short iMaxUdpDg;
    char* lpVendorInfo;
};

// X(result, identifier, exported name, parameters), in the order the binding looks them up.
#define QD_WSOCK32_ENTRY_POINTS(X)                                                                                     \
    X(SOCKET, accept, "accept", (SOCKET s, sockaddr * addr, int* addrlen))                                             \
    X(int, bind, "bind", (SOCKET s, const sockaddr* name, int namelen))                                                \
    X(int, closesocket, "closesocket", (SOCKET s))                                                                     \
    X(int, connect, "connect", (SOCKET s, const sockaddr* name, int namelen))                                          \
    X(int, ioctlsocket, "ioctlsocket", (SOCKET s, LONG cmd, u_long * argp))                                            \
    X(int, getpeername, "getpeername", (SOCKET s, sockaddr * name, int* namelen))                                      \
    X(int, getsockname, "getsockname", (SOCKET s, sockaddr * name, int* namelen))                                      \
    X(int, getsockopt, "getsockopt", (SOCKET s, int level, int optname, char* optval, int* optlen))                    \
    X(u_long, htonl, "htonl", (u_long hostlong))                                                                       \
    X(u_short, htons, "htons", (u_short hostshort))                                                                    \
    X(u_long, inet_addr, "inet_addr", (const char* cp))                                                                \
    X(char*, inet_ntoa, "inet_ntoa", (in_addr in))                                                                     \
    X(int, listen, "listen", (SOCKET s, int backlog))                                                                  \
    X(u_long, ntohl, "ntohl", (u_long netlong))                                                                        \
    X(u_short, ntohs, "ntohs", (u_short netshort))                                                                     \
    X(int, recv, "recv", (SOCKET s, char* buf, int len, int flags))                                                    \
    X(int, recvfrom, "recvfrom", (SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen))              \
    X(int, select, "select", (int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout)) \
    X(int, send, "send", (SOCKET s, const char* buf, int len, int flags))                                              \
    X(int, sendto, "sendto", (SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen))           \
    X(int, setsockopt, "setsockopt", (SOCKET s, int level, int optname, const char* optval, int optlen))               \
    X(int, shutdown, "shutdown", (SOCKET s, int how))                                                                  \
    X(SOCKET, socket, "socket", (int af, int type, int protocol))                                                      \
    X(hostent*, gethostbyaddr, "gethostbyaddr", (const char* addr, int len, int type))                                 \
    X(hostent*, gethostbyname, "gethostbyname", (const char* name))                                                    \
    X(int, gethostname, "gethostname", (char* name, int namelen))                                                      \
    X(servent*, getservbyport, "getservbyport", (int port, const char* proto))                                         \
    X(servent*, getservbyname, "getservbyname", (const char* name, const char* proto))                                 \
    X(protoent*, getprotobynumber, "getprotobynumber", (int proto))                                                    \
    X(protoent*, getprotobyname, "getprotobyname", (const char* name))                                                 \
    X(int, WSAStartup, "WSAStartup", (WORD versionRequested, WSADATA * data))                                          \
    X(int, WSACleanup, "WSACleanup", ())                                                                               \
    X(void, WSASetLastError, "WSASetLastError", (int error))                                                           \
    X(int, WSAGetLastError, "WSAGetLastError", ())                                                                     \
    X(BOOL, WSAIsBlocking, "WSAIsBlocking", ())                                                                        \
    X(int, WSAUnhookBlockingHook, "WSAUnhookBlockingHook", ())                                                         \
    X(FARPROC, WSASetBlockingHook, "WSASetBlockingHook", (FARPROC blockFunc))                                          \
    X(int, WSACancelBlockingCall, "WSACancelBlockingCall", ())                                                         \
    X(HANDLE, WSAAsyncGetServByName, "WSAAsyncGetServByName",                                                          \
      (HWND window, u_int message, const char* name, const char* proto, char* buf, int buflen))                        \
    X(HANDLE, WSAAsyncGetServByPort, "WSAAsyncGetServByPort",                                                          \
      (HWND window, u_int message, int port, const char* proto, char* buf, int buflen))                                \
    X(HANDLE, WSAAsyncGetProtoByName, "WSAAsyncGetProtoByName",                                                        \
      (HWND window, u_int message, const char* name, char* buf, int buflen))                                           \
    X(HANDLE, WSAAsyncGetProtoByNumber, "WSAAsyncGetProtoByNumber",                                                    \
      (HWND window, u_int message, int number, char* buf, int buflen))                                                 \
    X(HANDLE, WSAAsyncGetHostByName, "WSAAsyncGetHostByName",                                                          \
      (HWND window, u_int message, const char* name, char* buf, int buflen))                                           \
    X(HANDLE, WSAAsyncGetHostByAddr, "WSAAsyncGetHostByAddr",                                                          \
      (HWND window, u_int message, const char* addr, int len, int type, char* buf, int buflen))                        \
    X(int, WSACancelAsyncRequest, "WSACancelAsyncRequest", (HANDLE asyncTask))                                         \
    X(int, WSAAsyncSelect, "WSAAsyncSelect", (SOCKET s, HWND window, u_int message, LONG events))                      \
    X(int, WSAFDIsSet, "__WSAFDIsSet", (SOCKET fd, fd_set * set))

namespace wsock {
// Each entry gives a pointer type named after its identifier, for example acceptProc = SOCKET
// (*)(SOCKET s, sockaddr* addr, int* addrlen). The parameter list keeps its own parentheses, which
// is why result(*) params forms a function pointer.
#define QD_WSOCK32_POINTER_TYPE(result, id, name, params) using id##Proc = result(*) params;
QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_POINTER_TYPE)
#undef QD_WSOCK32_POINTER_TYPE

#define QD_WSOCK32_NAME(result, id, name, params) name,
inline constexpr const char* kEntryPointNames[] = {QD_WSOCK32_ENTRY_POINTS(QD_WSOCK32_NAME)};
#undef QD_WSOCK32_NAME
// The count comes from the table, and the assertion ties it to the 47 that the header promises, so
// adding or removing an entry without updating that number fails the build. The names are in the
// binding's lookup order. The exported name can differ from the identifier, as "__WSAFDIsSet" does
// for WSAFDIsSet.
inline constexpr int kEntryPointCount = static_cast<int>(sizeof kEntryPointNames / sizeof kEntryPointNames[0]);
static_assert(kEntryPointCount == 47);
} // namespace wsock

} // namespace plat
