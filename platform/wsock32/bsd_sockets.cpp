/*
 * Carries out the sockets library's calls over the C library's BSD socket calls, reached by name
 * through Libc so that this library's own exports of the same names are bypassed. Each call
 * converts the caller's addresses, option values and ioctl codes into the system's form, makes the
 * system call, and converts results back. Failures are reported as SOCKET_ERROR or INVALID_SOCKET,
 * and the error code goes into a per-thread slot, either mapped from errno or chosen directly.
 * Host, service and protocol lookups copy the C library's result into per-thread storage laid out
 * as the sockets library's records.
 */
#include "bsd_sockets.h"

// Our names first: the system headers below define macros of the same spelling.
namespace {
// The plat values are copied into constants before the system headers are included, because those
// headers define macros such as AF_INET that would otherwise replace these spellings.
constexpr int kAfInet = plat::AF_INET;
constexpr int kAfUnspec = plat::AF_UNSPEC;
constexpr int kSolSocket = plat::SOL_SOCKET;
constexpr int kIpprotoTcp = plat::IPPROTO_TCP;
constexpr int kTcpNodelay = plat::TCP_NODELAY;
constexpr int kFdSetSize = plat::WINSOCK_FD_SETSIZE;
constexpr plat::LONG kFionbio = plat::FIONBIO;
constexpr plat::LONG kFionread = plat::FIONREAD;
constexpr plat::LONG kSiocatmark = plat::SIOCATMARK;
constexpr plat::u_long kInaddrNone = plat::INADDR_NONE;
constexpr plat::SOCKET kInvalidSocket = plat::INVALID_SOCKET;
constexpr int kSocketError = plat::SOCKET_ERROR;
constexpr int kWsSoReuseaddr = plat::SO_REUSEADDR, kWsSoKeepalive = plat::SO_KEEPALIVE,
              kWsSoBroadcast = plat::SO_BROADCAST, kWsSoLinger = plat::SO_LINGER, kWsSoOobinline = plat::SO_OOBINLINE,
              kWsSoSndbuf = plat::SO_SNDBUF, kWsSoRcvbuf = plat::SO_RCVBUF, kWsSoError = plat::SO_ERROR,
              kWsSoType = plat::SO_TYPE;
} // namespace

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace bsd {
namespace {

// The error slot behind SetLastError and LastError; each thread keeps its own, so one thread's
// failures never overwrite another's code.
thread_local int t_error = 0;

// The C library's own functions, whatever this library exports under the same names.
template <typename F>
F Libc(const char* name) {
    // Opened once on first use. RTLD_NOLOAD gives a handle only if libc.so.6 is already loaded, so
    // the answer is null when it is not, and the symbol is then null too.
    static void* const libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    void* symbol = libc ? dlsym(libc, name) : nullptr;
    F f = nullptr;
    // Copies the bits of the data pointer into the function pointer type instead of casting
    // between the two kinds of pointer.
    std::memcpy(&f, &symbol, sizeof f);
    return f;
}
// Takes the function type from the system header's declaration of the name, so each call site is
// checked against the C library's signature.
#define LIBC(name) (Libc<decltype(&::name)>(#name))

// Turns an errno value into the sockets library's error code; EMFILE and ENFILE share one code, as
// do EPIPE and ESHUTDOWN, and any errno not listed becomes WSASYSCALLFAILURE.
int MapErrno(int e) {
    switch (e) {
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case EPIPE:
    case ESHUTDOWN:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        return plat::WSASYSCALLFAILURE;
    }
}

// Reads errno, so it has to run straight after the failing system call, before anything else can
// change errno.
int Fail() {
    t_error = MapErrno(errno);
    return kSocketError;
}

int Fail(int code) {
    t_error = code;
    return kSocketError;
}

// Socket handles are the descriptor numbers themselves; a handle above the int range becomes -1,
// which the system call then rejects with EBADF.
int Fd(SOCKET s) { return s > static_cast<SOCKET>(0x7FFFFFFF) ? -1 : static_cast<int>(s); }

// Only IPv4 addresses travel; their layout is the same on both sides but for the family's type.
bool ToBsd(const plat::sockaddr* name, int namelen, sockaddr_in* out) {
    // A null address or one shorter than sockaddr_in is refused outright, so the caller reports
    // WSAEFAULT.
    if (!name || namelen < static_cast<int>(sizeof(plat::sockaddr_in))) return false;
    const auto* in = reinterpret_cast<const plat::sockaddr_in*>(name);
    std::memset(out, 0, sizeof *out);
    // Only the family needs converting: AF_UNSPEC maps to the system's AF_UNSPEC, and any other
    // value is copied unchanged.
    out->sin_family = static_cast<sa_family_t>(in->sin_family == kAfUnspec ? AF_UNSPEC : in->sin_family);
    out->sin_port = in->sin_port;
    out->sin_addr.s_addr = in->sin_addr.s_addr;
    // The record is filled for every family, but the answer is true only for AF_INET and
    // AF_UNSPEC, so Bind, Connect and SendTo refuse other families.
    return in->sin_family == kAfInet || in->sin_family == kAfUnspec;
}

// Writes the system's address back in the sockets library's layout and sets *namelen to its size;
// a buffer smaller than sockaddr_in fails with WSAEFAULT and writes nothing.
int FromBsd(const sockaddr_storage& from, socklen_t fromlen, plat::sockaddr* name, int* namelen) {
    if (!name || !namelen || *namelen < static_cast<int>(sizeof(plat::sockaddr_in))) return Fail(plat::WSAEFAULT);
    plat::sockaddr_in out{};
    if (from.ss_family == AF_INET && fromlen >= sizeof(sockaddr_in)) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&from);
        out.sin_family = static_cast<short>(kAfInet);
        out.sin_port = in->sin_port;
        out.sin_addr.s_addr = in->sin_addr.s_addr;
    } else {
        // A non-IPv4 address passes on only its family, with port and address left zero.
        out.sin_family = static_cast<short>(from.ss_family);
    }
    std::memcpy(name, &out, sizeof out);
    *namelen = static_cast<int>(sizeof out);
    return 0;
}

// Copies of the C library's lookup results in the sockets library's layout, one set per thread.
thread_local plat::hostent t_host;
// The returned record points into these strings and vectors, so it stays valid only until the next
// host lookup on the same thread.
thread_local std::string t_hostName;
thread_local std::vector<std::string> t_hostAliases, t_hostAddrs;
thread_local std::vector<char*> t_hostAliasPtrs, t_hostAddrPtrs;

plat::hostent* HostResult(const ::hostent* h) {
    if (!h) {
        // h_errno is read here because the lookup calls report through it rather than errno; any
        // value not listed becomes WSANO_DATA.
        switch (h_errno) {
        case HOST_NOT_FOUND:
            t_error = plat::WSAHOST_NOT_FOUND;
            break;
        case TRY_AGAIN:
            t_error = plat::WSATRY_AGAIN;
            break;
        case NO_RECOVERY:
            t_error = plat::WSANO_RECOVERY;
            break;
        default:
            t_error = plat::WSANO_DATA;
            break;
        }
        return nullptr;
    }
    t_hostName = h->h_name ? h->h_name : "";
    t_hostAliases.clear();
    t_hostAddrs.clear();
    for (char** a = h->h_aliases; a && *a; ++a) t_hostAliases.emplace_back(*a);
    // Each address is kept as exactly h_length bytes, so zero bytes inside an address survive.
    for (char** a = h->h_addr_list; a && *a; ++a) t_hostAddrs.emplace_back(*a, static_cast<std::size_t>(h->h_length));
    t_hostAliasPtrs.clear();
    // The pointer arrays are built only after every string is stored, because growing the string
    // vectors can move the strings and their character data, which would leave earlier pointers
    // dangling.
    for (std::string& a : t_hostAliases) t_hostAliasPtrs.push_back(a.data());
    // The null entry ends the list, as the record's readers expect.
    t_hostAliasPtrs.push_back(nullptr);
    t_hostAddrPtrs.clear();
    for (std::string& a : t_hostAddrs) t_hostAddrPtrs.push_back(a.data());
    t_hostAddrPtrs.push_back(nullptr);
    t_host.h_name = t_hostName.data();
    t_host.h_aliases = t_hostAliasPtrs.data();
    // The system's AF_INET becomes the sockets library's value; other families pass unchanged.
    t_host.h_addrtype = static_cast<short>(h->h_addrtype == AF_INET ? kAfInet : h->h_addrtype);
    t_host.h_length = static_cast<short>(h->h_length);
    t_host.h_addr_list = t_hostAddrPtrs.data();
    return &t_host;
}

thread_local plat::servent t_serv;
thread_local std::string t_servName, t_servProto;
thread_local std::vector<std::string> t_servAliases;
thread_local std::vector<char*> t_servAliasPtrs;

// Copies a service record the same way as HostResult, with the same lifetime: valid until the next
// service lookup on this thread. A missing entry sets WSANO_DATA.
plat::servent* ServResult(const ::servent* s) {
    if (!s) {
        t_error = plat::WSANO_DATA;
        return nullptr;
    }
    t_servName = s->s_name ? s->s_name : "";
    t_servProto = s->s_proto ? s->s_proto : "";
    t_servAliases.clear();
    for (char** a = s->s_aliases; a && *a; ++a) t_servAliases.emplace_back(*a);
    t_servAliasPtrs.clear();
    for (std::string& a : t_servAliases) t_servAliasPtrs.push_back(a.data());
    t_servAliasPtrs.push_back(nullptr);
    t_serv.s_name = t_servName.data();
    t_serv.s_aliases = t_servAliasPtrs.data();
    // The port is copied unchanged, in the byte order the C library gave it.
    t_serv.s_port = static_cast<short>(s->s_port);
    t_serv.s_proto = t_servProto.data();
    return &t_serv;
}

thread_local plat::protoent t_proto;
thread_local std::string t_protoName;
thread_local std::vector<std::string> t_protoAliases;
thread_local std::vector<char*> t_protoAliasPtrs;

// The protocol record's copy, following the same pattern and lifetime as ServResult.
plat::protoent* ProtoResult(const ::protoent* p) {
    if (!p) {
        t_error = plat::WSANO_DATA;
        return nullptr;
    }
    t_protoName = p->p_name ? p->p_name : "";
    t_protoAliases.clear();
    for (char** a = p->p_aliases; a && *a; ++a) t_protoAliases.emplace_back(*a);
    t_protoAliasPtrs.clear();
    for (std::string& a : t_protoAliases) t_protoAliasPtrs.push_back(a.data());
    t_protoAliasPtrs.push_back(nullptr);
    t_proto.p_name = t_protoName.data();
    t_proto.p_aliases = t_protoAliasPtrs.data();
    t_proto.p_proto = static_cast<short>(p->p_proto);
    return &t_proto;
}

// Socket options by our level and name: the system's level and name, and whether the value is a linger record.
bool MapOption(int level, int name, int* sysLevel, int* sysName, bool* linger) {
    *linger = false;
    // At the TCP level only TCP_NODELAY is known; every other name there fails, and so does any
    // level other than these two.
    if (level == kIpprotoTcp) {
        if (name != kTcpNodelay) return false;
        *sysLevel = IPPROTO_TCP;
        *sysName = TCP_NODELAY;
        return true;
    }
    if (level != kSolSocket) return false;
    *sysLevel = SOL_SOCKET;
    // Pairs each SOL_SOCKET name of ours with the system's name; a name not in this table gets
    // WSAENOPROTOOPT from the caller.
    const struct {
        int ours, theirs;
    } names[] = {{kWsSoReuseaddr, SO_REUSEADDR}, {kWsSoKeepalive, SO_KEEPALIVE}, {kWsSoBroadcast, SO_BROADCAST},
                 {kWsSoLinger, SO_LINGER},       {kWsSoOobinline, SO_OOBINLINE}, {kWsSoSndbuf, SO_SNDBUF},
                 {kWsSoRcvbuf, SO_RCVBUF},       {kWsSoError, SO_ERROR},         {kWsSoType, SO_TYPE}};
    for (const auto& n : names) {
        if (n.ours == name) {
            *sysName = n.theirs;
            *linger = name == kWsSoLinger;
            return true;
        }
    }
    return false;
}

// The sockets library's linger record uses two 16-bit fields, unlike the system's int fields, so
// linger values are converted field by field instead of copied.
struct WsLinger {
    plat::u_short l_onoff;
    plat::u_short l_linger;
};

} // namespace

void SetLastError(int error) { t_error = error; }
int LastError() { return t_error; }

// The peer address is taken into system storage first and converted only when the caller asked for
// it.
SOCKET Accept(SOCKET s, plat::sockaddr* addr, int* addrlen) {
    sockaddr_storage from{};
    socklen_t fromlen = sizeof from;
    const int fd = LIBC(accept)(Fd(s), reinterpret_cast<::sockaddr*>(&from), &fromlen);
    if (fd < 0) {
        Fail();
        return kInvalidSocket;
    }
    // When the caller's buffer is too small, the new connection is closed so its descriptor is not
    // left open with no handle returned; the error is WSAEFAULT from FromBsd.
    if (addr && FromBsd(from, fromlen, addr, addrlen) != 0) {
        LIBC(close)(fd);
        return kInvalidSocket;
    }
    return static_cast<SOCKET>(fd);
}

int Bind(SOCKET s, const plat::sockaddr* name, int namelen) {
    sockaddr_in in{};
    if (!ToBsd(name, namelen, &in)) return Fail(plat::WSAEFAULT);
    return LIBC(bind)(Fd(s), reinterpret_cast<const ::sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail();
}

int CloseSocket(SOCKET s) { return LIBC(close)(Fd(s)) == 0 ? 0 : Fail(); }

int Connect(SOCKET s, const plat::sockaddr* name, int namelen) {
    sockaddr_in in{};
    if (!ToBsd(name, namelen, &in)) return Fail(plat::WSAEFAULT);
    // errno is read straight after the failed connect, before anything else can change it.
    if (LIBC(connect)(Fd(s), reinterpret_cast<const ::sockaddr*>(&in), sizeof in) == 0) return 0;
    // A non-blocking connect under way reads as "would block", as the sockets library reports it.
    return errno == EINPROGRESS ? Fail(plat::WSAEWOULDBLOCK) : Fail();
}

int IoctlSocket(SOCKET s, plat::LONG cmd, plat::u_long* argp) {
    if (!argp) return Fail(plat::WSAEFAULT);
    const int fd = Fd(s);
    // Non-blocking mode is switched through the descriptor's flags: any nonzero *argp sets
    // O_NONBLOCK, and zero clears it, while the other flags are kept.
    if (cmd == kFionbio) {
        const int flags = LIBC(fcntl)(fd, F_GETFL);
        if (flags < 0) return Fail();
        const int wanted = *argp ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
        return LIBC(fcntl)(fd, F_SETFL, wanted) == 0 ? 0 : Fail();
    }
    if (cmd == kFionread || cmd == kSiocatmark) {
        int value = 0;
        // SIOCATMARK's answer is reduced to 0 or 1; FIONREAD's byte count is passed on as it is.
        // Every other command fails with WSAEINVAL.
        if (LIBC(ioctl)(fd, cmd == kFionread ? FIONREAD : SIOCATMARK, &value) != 0) return Fail();
        *argp = cmd == kFionread ? static_cast<plat::u_long>(value) : (value ? 1u : 0u);
        return 0;
    }
    return Fail(plat::WSAEINVAL);
}

int GetPeerName(SOCKET s, plat::sockaddr* name, int* namelen) {
    sockaddr_storage from{};
    socklen_t fromlen = sizeof from;
    if (LIBC(getpeername)(Fd(s), reinterpret_cast<::sockaddr*>(&from), &fromlen) != 0) return Fail();
    return FromBsd(from, fromlen, name, namelen);
}

int GetSockName(SOCKET s, plat::sockaddr* name, int* namelen) {
    sockaddr_storage from{};
    socklen_t fromlen = sizeof from;
    if (LIBC(getsockname)(Fd(s), reinterpret_cast<::sockaddr*>(&from), &fromlen) != 0) return Fail();
    return FromBsd(from, fromlen, name, namelen);
}

int GetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    int sysLevel, sysName;
    bool isLinger;
    // The option is checked before the buffer, so an unknown option reports WSAENOPROTOOPT even
    // when optval is null.
    if (!MapOption(level, optname, &sysLevel, &sysName, &isLinger)) return Fail(plat::WSAENOPROTOOPT);
    if (!optval || !optlen) return Fail(plat::WSAEFAULT);
    if (isLinger) {
        ::linger l{};
        socklen_t len = sizeof l;
        // The size is checked before the system call, so a short buffer is never written.
        if (*optlen < static_cast<int>(sizeof(WsLinger))) return Fail(plat::WSAEFAULT);
        if (LIBC(getsockopt)(Fd(s), sysLevel, sysName, &l, &len) != 0) return Fail();
        const WsLinger out{static_cast<plat::u_short>(l.l_onoff), static_cast<plat::u_short>(l.l_linger)};
        std::memcpy(optval, &out, sizeof out);
        *optlen = sizeof out;
        return 0;
    }
    if (*optlen < static_cast<int>(sizeof(int))) return Fail(plat::WSAEFAULT);
    int value = 0;
    socklen_t len = sizeof value;
    if (LIBC(getsockopt)(Fd(s), sysLevel, sysName, &value, &len) != 0) return Fail();
    // A pending SO_ERROR value is an errno, so it is mapped to a sockets error code; zero stays
    // zero.
    if (sysLevel == SOL_SOCKET && sysName == SO_ERROR && value) value = MapErrno(value);
    std::memcpy(optval, &value, sizeof value);
    *optlen = sizeof value;
    return 0;
}

plat::u_long InetAddr(const char* cp) {
    if (!cp) return kInaddrNone;
    ::in_addr a{};
    // inet_aton's answer is already in network order; text it cannot parse, and null, both give
    // INADDR_NONE.
    return LIBC(inet_aton)(cp, &a) ? a.s_addr : kInaddrNone;
}

char* InetNtoa(plat::in_addr in) {
    ::in_addr a{};
    a.s_addr = in.s_addr;
    // The returned text lives in the C library's buffer and is replaced by the next call.
    return LIBC(inet_ntoa)(a);
}

int Listen(SOCKET s, int backlog) { return LIBC(listen)(Fd(s), backlog) == 0 ? 0 : Fail(); }

int Recv(SOCKET s, char* buf, int len, int flags) {
    if (len < 0) return Fail(plat::WSAEINVAL);
    // The flags are passed to the system unchanged.
    const ssize_t n = LIBC(recv)(Fd(s), buf, static_cast<std::size_t>(len), flags);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int RecvFrom(SOCKET s, char* buf, int len, int flags, plat::sockaddr* from, int* fromlen) {
    if (len < 0) return Fail(plat::WSAEINVAL);
    sockaddr_storage who{};
    socklen_t wholen = sizeof who;
    const ssize_t n =
        LIBC(recvfrom)(Fd(s), buf, static_cast<std::size_t>(len), flags, reinterpret_cast<::sockaddr*>(&who), &wholen);
    if (n < 0) return Fail();
    if (from && FromBsd(who, wholen, from, fromlen) != 0) return kSocketError;
    return static_cast<int>(n);
}

// Over poll(), so that descriptor numbers are not limited by the system's bit sets.
int Select(plat::fd_set* readfds, plat::fd_set* writefds, plat::fd_set* exceptfds, const plat::timeval* timeout) {
    // fds and sockets run in parallel: entry k of each stands for the same socket, added from the
    // read, write and except sets in that order.
    std::vector<pollfd> fds;
    std::vector<SOCKET> sockets;
    auto add = [&](plat::fd_set* set, short events) {
        if (!set) return;
        // At most WINSOCK_FD_SETSIZE entries are read from a set, even when fd_count claims more.
        for (plat::u_int i = 0; i < set->fd_count && i < static_cast<plat::u_int>(kFdSetSize); ++i) {
            fds.push_back(pollfd{Fd(set->fd_array[i]), events, 0});
            sockets.push_back(set->fd_array[i]);
        }
    };
    add(readfds, POLLIN);
    add(writefds, POLLOUT);
    add(exceptfds, POLLPRI);
    if (fds.empty()) return Fail(plat::WSAEINVAL);
    // For example, 2 seconds and 500000 microseconds give 2500 ms; a null timeout gives -1, so
    // poll waits with no limit.
    const int ms = timeout ? static_cast<int>(timeout->tv_sec * 1000 + timeout->tv_usec / 1000) : -1;
    const int ready = LIBC(poll)(fds.data(), static_cast<nfds_t>(fds.size()), ms);
    if (ready < 0) return Fail();
    int count = 0;
    std::size_t k = 0;
    // Must visit the sets in the same order and with the same bounds as add, so that k lands on
    // the pollfd built for each entry.
    auto keep = [&](plat::fd_set* set, short mask) {
        if (!set) return;
        plat::u_int kept = 0;
        for (plat::u_int i = 0; i < set->fd_count && i < static_cast<plat::u_int>(kFdSetSize); ++i, ++k) {
            // Error, hang-up and bad-descriptor results count as ready in whichever set holds the
            // socket, so the caller's next call on it reports the failure.
            const bool hit = (fds[k].revents & (mask | POLLERR | POLLHUP | POLLNVAL)) != 0;
            // Ready sockets are packed to the front of the set and fd_count is cut to their
            // number; a socket listed in two sets counts once for each.
            if (hit) set->fd_array[kept++] = sockets[k];
        }
        set->fd_count = kept;
        count += static_cast<int>(kept);
    };
    keep(readfds, POLLIN);
    keep(writefds, POLLOUT);
    keep(exceptfds, POLLPRI);
    return count;
}

int Send(SOCKET s, const char* buf, int len, int flags) {
    if (len < 0) return Fail(plat::WSAEINVAL);
    // The sockets library knows no broken-pipe signal.
    const ssize_t n = LIBC(send)(Fd(s), buf, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int SendTo(SOCKET s, const char* buf, int len, int flags, const plat::sockaddr* to, int tolen) {
    if (len < 0) return Fail(plat::WSAEINVAL);
    sockaddr_in in{};
    // A null or short destination fails with WSAEFAULT before anything is sent.
    if (!ToBsd(to, tolen, &in)) return Fail(plat::WSAEFAULT);
    const ssize_t n = LIBC(sendto)(Fd(s), buf, static_cast<std::size_t>(len), flags | MSG_NOSIGNAL,
                                   reinterpret_cast<const ::sockaddr*>(&in), sizeof in);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen) {
    int sysLevel, sysName;
    bool isLinger;
    if (!MapOption(level, optname, &sysLevel, &sysName, &isLinger)) return Fail(plat::WSAENOPROTOOPT);
    if (!optval) return Fail(plat::WSAEFAULT);
    if (isLinger) {
        if (optlen < static_cast<int>(sizeof(WsLinger))) return Fail(plat::WSAEFAULT);
        WsLinger in;
        std::memcpy(&in, optval, sizeof in);
        // Each 16-bit field widens into the system's int field.
        const ::linger l{in.l_onoff, in.l_linger};
        return LIBC(setsockopt)(Fd(s), sysLevel, sysName, &l, sizeof l) == 0 ? 0 : Fail();
    }
    // BOOL options may come as one byte.
    int value = 0;
    // Four or more bytes are read as an int; one to three bytes use the first byte alone, so a
    // one-byte 1 gives 1; a length of zero or less fails.
    if (optlen >= static_cast<int>(sizeof(int))) {
        std::memcpy(&value, optval, sizeof value);
    } else if (optlen > 0) {
        value = static_cast<unsigned char>(optval[0]);
    } else {
        return Fail(plat::WSAEFAULT);
    }
    return LIBC(setsockopt)(Fd(s), sysLevel, sysName, &value, sizeof value) == 0 ? 0 : Fail();
}

int Shutdown(SOCKET s, int how) { return LIBC(shutdown)(Fd(s), how) == 0 ? 0 : Fail(); }

SOCKET Socket(int af, int type, int protocol) {
    // Only AF_INET and AF_UNSPEC are accepted, and both create an AF_INET socket.
    if (af != kAfInet && af != kAfUnspec) {
        Fail(plat::WSAEAFNOSUPPORT);
        return kInvalidSocket;
    }
    const int fd = LIBC(socket)(AF_INET, type, protocol);
    if (fd < 0) {
        Fail();
        return kInvalidSocket;
    }
    return static_cast<SOCKET>(fd);
}

plat::hostent* GetHostByAddr(const char* addr, int len, int type) {
    // Only IPv4 lookups are accepted: at least four address bytes and AF_INET.
    if (!addr || len < 4 || type != kAfInet) {
        t_error = plat::WSAEINVAL;
        return nullptr;
    }
    return HostResult(LIBC(gethostbyaddr)(addr, static_cast<socklen_t>(len), AF_INET));
}

plat::hostent* GetHostByName(const char* name) {
    if (!name) {
        t_error = plat::WSAEFAULT;
        return nullptr;
    }
    return HostResult(LIBC(gethostbyname)(name));
}

int GetHostName(char* name, int namelen) {
    if (!name || namelen <= 0) return Fail(plat::WSAEFAULT);
    // A name longer than the buffer, or any other failure, is reported as WSAEFAULT whatever errno
    // says.
    return LIBC(gethostname)(name, static_cast<std::size_t>(namelen)) == 0 ? 0 : Fail(plat::WSAEFAULT);
}

// Neither the port nor a null proto is checked here; both go to the C library as given.
plat::servent* GetServByPort(int port, const char* proto) { return ServResult(LIBC(getservbyport)(port, proto)); }

plat::servent* GetServByName(const char* name, const char* proto) {
    if (!name) {
        t_error = plat::WSAEFAULT;
        return nullptr;
    }
    return ServResult(LIBC(getservbyname)(name, proto));
}

plat::protoent* GetProtoByNumber(int proto) { return ProtoResult(LIBC(getprotobynumber)(proto)); }

plat::protoent* GetProtoByName(const char* name) {
    if (!name) {
        t_error = plat::WSAEFAULT;
        return nullptr;
    }
    return ProtoResult(LIBC(getprotobyname)(name));
}

} // namespace bsd
