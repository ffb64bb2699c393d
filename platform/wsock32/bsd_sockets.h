// The sockets library's calls carried out over BSD sockets.
#pragma once

#include "plat/winsock.h"

namespace bsd {

using plat::LONG;
using plat::SOCKET;
using plat::u_long;

// Each call takes and returns the same values as the sockets library's call of the matching name,
// and reports failure through LastError instead of errno.
SOCKET Accept(SOCKET s, plat::sockaddr* addr, int* addrlen);
int Bind(SOCKET s, const plat::sockaddr* name, int namelen);
int CloseSocket(SOCKET s);
int Connect(SOCKET s, const plat::sockaddr* name, int namelen);
int IoctlSocket(SOCKET s, LONG cmd, u_long* argp);
int GetPeerName(SOCKET s, plat::sockaddr* name, int* namelen);
int GetSockName(SOCKET s, plat::sockaddr* name, int* namelen);
int GetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen);
u_long InetAddr(const char* cp);
char* InetNtoa(plat::in_addr in);
int Listen(SOCKET s, int backlog);
int Recv(SOCKET s, char* buf, int len, int flags);
int RecvFrom(SOCKET s, char* buf, int len, int flags, plat::sockaddr* from, int* fromlen);
int Select(plat::fd_set* readfds, plat::fd_set* writefds, plat::fd_set* exceptfds, const plat::timeval* timeout);
int Send(SOCKET s, const char* buf, int len, int flags);
int SendTo(SOCKET s, const char* buf, int len, int flags, const plat::sockaddr* to, int tolen);
int SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen);
int Shutdown(SOCKET s, int how);
SOCKET Socket(int af, int type, int protocol);
plat::hostent* GetHostByAddr(const char* addr, int len, int type);
plat::hostent* GetHostByName(const char* name);
int GetHostName(char* name, int namelen);
plat::servent* GetServByPort(int port, const char* proto);
plat::servent* GetServByName(const char* name, const char* proto);
plat::protoent* GetProtoByNumber(int proto);
plat::protoent* GetProtoByName(const char* name);

// Set and read the calling thread's sockets error code, which every failing call above also sets.
void SetLastError(int error);
int LastError();

} // namespace bsd
