/*
 * Tests the sockets library binding. First the built WSOCK32.so must export every name in
 * wsock::kEntryPointNames. Then the tests call the function pointers of the started CWinsockLib:
 * the startup record and its start/cleanup counting, a loopback TCP exchange, byte order, names
 * and error codes, and the asynchronous calls that are refused. The fixture points QD_PLUGIN_DIR
 * at the test binary directory for the whole test, starts the network in SetUp and shuts it down
 * in TearDown.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScopedEnv.h"
#include "net/WinsockLib.h"
#include "plat/window.h"

using namespace plat;

namespace {

// The sockets library's own types, not the system's of the same names.
using plat::fd_set;
using plat::timeval;
using plat::u_long;
using plat::u_short;

TEST(Wsock32, ExportsEveryEntryPoint) {
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
    // dlerror's message rather than at some later call.
    void* module = dlopen(QD_TEST_BIN_DIR "/WSOCK32.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    for (const char* name : wsock::kEntryPointNames) EXPECT_NE(dlsym(module, name), nullptr) << name;
    dlclose(module);
}

class Wsock32Test : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkStartup(0);
        ASSERT_TRUE(g_pWinsockLib && g_pWinsockLib->m_started);
        lib = g_pWinsockLib;
    }
    void TearDown() override { NetworkShutdown(0); }
    // A listening socket on the loopback address; its port in network order.
    SOCKET Listener(u_short* port) {
        SOCKET s = lib->fn_socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = lib->fn_inet_addr("127.0.0.1");
        EXPECT_EQ(lib->fn_bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(lib->fn_listen(s, 4), 0);
        int len = sizeof a;
        EXPECT_EQ(lib->fn_getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
        *port = a.sin_port;
        return s;
    }

    ScopedEnv plugins{"QD_PLUGIN_DIR", QD_TEST_BIN_DIR};
    CWinsockLib* lib = nullptr;
};

TEST_F(Wsock32Test, StartupFillsItsRecord) {
    WSADATA data{};
    // Each successful start must be matched by one cleanup. Version 1.1 is echoed as 0x0101, which
    // is MAKEWORD(1, 1).
    EXPECT_EQ(lib->fn_WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(data.wHighVersion, 0x0101);
    EXPECT_STREQ(data.szSystemStatus, "Running");
    EXPECT_GT(data.iMaxSockets, 0);
    EXPECT_EQ(lib->fn_WSACleanup(), 0);
    // A request for a version below 1.1 is refused, and the refused start adds nothing to the
    // count.
    EXPECT_EQ(lib->fn_WSAStartup(MAKEWORD(0, 1), &data), WSAVERNOTSUPPORTED);
    // The binding's own start is still in force.
    EXPECT_EQ(lib->fn_WSACleanup(), 0);
    // SetUp's start was undone by the cleanup just before, so this third cleanup finds nothing
    // started.
    EXPECT_EQ(lib->fn_WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(lib->fn_WSAGetLastError(), WSANOTINITIALISED);
    lib->m_started = FALSE; // cleaned up by hand: the shutdown must not clean up again
}

TEST_F(Wsock32Test, LoopbackRoundTrip) {
    u_short port = 0;
    SOCKET server = Listener(&port);
    SOCKET client = lib->fn_socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(client, INVALID_SOCKET);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = lib->fn_inet_addr("127.0.0.1");
    ASSERT_EQ(lib->fn_connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    sockaddr_in from{};
    int fromLen = sizeof from;
    SOCKET peer = lib->fn_accept(server, reinterpret_cast<sockaddr*>(&from), &fromLen);
    ASSERT_NE(peer, INVALID_SOCKET);
    EXPECT_STREQ(lib->fn_inet_ntoa(from.sin_addr), "127.0.0.1");

    // FIONBIO with a nonzero value makes the accepted socket non-blocking, so recv on an empty
    // queue fails with WSAEWOULDBLOCK instead of waiting.
    u_long on = 1;
    ASSERT_EQ(lib->fn_ioctlsocket(peer, FIONBIO, &on), 0);
    char buffer[16];
    EXPECT_EQ(lib->fn_recv(peer, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(lib->fn_WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_EQ(lib->fn_send(client, "hello", 5, 0), 5);
    // Uses the library's own fd_set layout, a count followed by the sockets. select gets 0 as its
    // first argument, which Winsock ignores, and waits at most two seconds. It returns the number
    // of ready sockets, and readable then holds only those.
    fd_set readable{1, {peer}};
    timeval wait{2, 0};
    ASSERT_EQ(lib->fn_select(0, &readable, nullptr, nullptr, &wait), 1);
    EXPECT_TRUE(lib->fn_WSAFDIsSet(peer, &readable));
    EXPECT_FALSE(lib->fn_WSAFDIsSet(client, &readable));
    u_long waiting = 0;
    // FIONREAD reports the five queued bytes before recv takes them.
    ASSERT_EQ(lib->fn_ioctlsocket(peer, FIONREAD, &waiting), 0);
    EXPECT_EQ(waiting, 5u);
    ASSERT_EQ(lib->fn_recv(peer, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    int nodelay = 1;
    EXPECT_EQ(lib->fn_setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&nodelay), sizeof nodelay),
              0);
    int type = 0, typeLen = sizeof type;
    ASSERT_EQ(lib->fn_getsockopt(client, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &typeLen), 0);
    EXPECT_EQ(type, SOCK_STREAM);

    // The peer has gone: sending gives an error, never a signal.
    lib->fn_closesocket(peer);
    // The first sends after the close may still succeed while the reset comes back, so the loop
    // sends until one fails or 50 tries have passed. Then the next send must fail.
    for (int i = 0; i < 50 && lib->fn_send(client, "x", 1, 0) == 1; ++i) {}
    EXPECT_EQ(lib->fn_send(client, "x", 1, 0), SOCKET_ERROR);
    lib->fn_closesocket(client);
    lib->fn_closesocket(server);
}

TEST_F(Wsock32Test, RefusedConnectNamesAndAsynchronousCalls) {
    u_short port = 0;
    lib->fn_closesocket(Listener(&port)); // nobody listens there any more
    SOCKET s = lib->fn_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = lib->fn_inet_addr("127.0.0.1");
    EXPECT_EQ(lib->fn_connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to), SOCKET_ERROR);
    EXPECT_EQ(lib->fn_WSAGetLastError(), WSAECONNREFUSED);
    lib->fn_closesocket(s);

    // These values hold on a little-endian host, where network order swaps the bytes.
    EXPECT_EQ(lib->fn_htons(0x1234), 0x3412);
    EXPECT_EQ(lib->fn_ntohl(0x01020304u), 0x04030201u);
    EXPECT_EQ(lib->fn_inet_addr("not an address"), INADDR_NONE);
    // A dotted address given as a name comes back as one four-byte entry, in network order like
    // fn_inet_addr's result.
    hostent* host = lib->fn_gethostbyname("127.0.0.1");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    u_long address;
    std::memcpy(&address, host->h_addr_list[0], 4);
    EXPECT_EQ(address, lib->fn_inet_addr("127.0.0.1"));
    char name[256];
    EXPECT_EQ(lib->fn_gethostname(name, sizeof name), 0);
    EXPECT_EQ(lib->fn_socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(lib->fn_WSAGetLastError(), WSAEAFNOSUPPORT);

    char buffer[1024];
    // The asynchronous calls are not implemented. The lookup returns a null handle with
    // WSAEOPNOTSUPP, and WSAAsyncSelect and the cancel report SOCKET_ERROR.
    EXPECT_EQ(lib->fn_WSAAsyncGetHostByName(nullptr, WM_USER, "localhost", buffer, sizeof buffer), nullptr);
    EXPECT_EQ(lib->fn_WSAGetLastError(), WSAEOPNOTSUPP);
    EXPECT_EQ(lib->fn_WSAAsyncSelect(1, nullptr, WM_USER, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(lib->fn_WSACancelAsyncRequest(nullptr), SOCKET_ERROR);
    EXPECT_FALSE(lib->fn_WSAIsBlocking());
    // The value set is read back unchanged, whatever number it is.
    lib->fn_WSASetLastError(12345);
    EXPECT_EQ(lib->fn_WSAGetLastError(), 12345);
}

} // namespace
