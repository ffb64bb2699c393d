/*
 * Tests the per-thread socket notifier and the connections that register with it, driving them by
 * sending event, lookup-done and close messages straight to the notifier's window. SetUp starts
 * the sockets library from the test binary directory and opens a listening loopback socket, so
 * connects have somewhere to go. TearDown destroys any notifier window left on the thread, checks
 * that the thread then has none, and shuts the library down. The owner counts what reaches it, so
 * each test can tell which events pass through to it and which stop at the connection.
 */
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "net/AsyncSockN.h"
#include "net/SockConnection.h"
#include "net/WinsockLib.h"
#include "plat/message_queue.h"
#include "plat/module.h"
#include "plat/window.h"

using namespace plat;

namespace {

// The sockets library's own types, not the system's of the same names.
using plat::fd_set;
using plat::timeval;
using plat::u_long;
using plat::u_short;

// Counts each notification reaching the owner; every one these tests let through carries code 3
// and no error.
class CountingOwner : public CSockOwner {
public:
    void OnSocketNotify(int code, int error) override {
        ++told;
        EXPECT_EQ(code, 3);
        EXPECT_EQ(error, 0);
    }
    int told = 0;
};

class AsyncSockNTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkStartup(0);
        // Without a started library the fn_ entry points below cannot be relied on, so the test
        // stops here.
        ASSERT_TRUE(g_pWinsockLib && g_pWinsockLib->m_started);
        lib = g_pWinsockLib;
        server = lib->fn_socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = loopback = lib->fn_inet_addr("127.0.0.1");
        // sin_port is still 0 from the value-initialisation, so the system picks a free port,
        // which getsockname reads back in network order.
        ASSERT_EQ(lib->fn_bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(lib->fn_listen(server, 4), 0);
        int len = sizeof a;
        lib->fn_getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
        port = lib->fn_ntohs(a.sin_port);
    }
    void TearDown() override {
        // FromThread with FALSE only looks the notifier up and creates none; destroying its window
        // must also unregister it, as the next check requires.
        if (CAsyncSockN* n = CAsyncSockN::FromThread(FALSE, nullptr)) DestroyWindow(n->m_window);
        EXPECT_EQ(CAsyncSockN::FromThread(FALSE, nullptr), nullptr);
        if (lib && lib->m_started) lib->fn_closesocket(server);
        NetworkShutdown(0);
    }
    // Stands in for the library's notification: the socket goes in wParam, the event in the low
    // word and the error in the high word of lParam; the window procedure answers 1 to each
    // message in these tests.
    LRESULT Event(CSockConnection& c, WORD event, WORD error) {
        return SendMessage(c.m_notifier->m_window, WM_SOCK_EVENT, c.m_socket, MAKELONG(event, error));
    }

    ScopedEnv plugins{"QD_PLUGIN_DIR", QD_TEST_BIN_DIR};
    CWinsockLib* lib = nullptr;
    SOCKET server = INVALID_SOCKET;
    u_long loopback = 0;
    u_short port = 0;
    CountingOwner owner;
};

TEST_F(AsyncSockNTest, ConnectionFollowsItsSocketEvents) {
    // One address, loopback, on the listening port; Connect creates the thread's notifier and
    // counts one pending connection.
    CSockConnection c(&owner, GetModuleHandle(nullptr), port, {loopback}, TRUE);
    c.Connect();
    EXPECT_EQ(c.m_state, SOCKSTATE_CONNECTING);
    EXPECT_EQ(c.m_connectStarted, 1);
    ASSERT_NE(c.m_notifier, nullptr);
    EXPECT_EQ(c.m_notifier, CAsyncSockN::FromThread(FALSE, nullptr));
    EXPECT_EQ(c.m_notifier->m_pending, 1);
    EXPECT_TRUE(IsWindow(c.m_notifier->m_window));

    EXPECT_EQ(Event(c, FD_READ, 0), 1); // not connected yet: the owner hears nothing
    EXPECT_EQ(owner.told, 0);
    EXPECT_EQ(Event(c, FD_CONNECT, 0), 1);
    EXPECT_EQ(c.m_state, SOCKSTATE_CONNECTED);
    EXPECT_EQ(owner.told, 1);
    Event(c, FD_WRITE, 0);
    EXPECT_EQ(owner.told, 2);
    Event(c, FD_CLOSE, 0);
    EXPECT_EQ(c.m_state, SOCKSTATE_CLOSED);
    // Even after a close, a connect event with an error moves the connection to the failed state.
    Event(c, FD_CONNECT, WSAECONNREFUSED);
    EXPECT_EQ(c.m_state, SOCKSTATE_CONNECT_FAILED);
    // A socket no connection owns is still answered with 1.
    EXPECT_EQ(SendMessage(c.m_notifier->m_window, WM_SOCK_EVENT, 999999, MAKELONG(FD_CONNECT, 0)), 1);
}

TEST_F(AsyncSockNTest, LookupResultsAndTheNotifiersEnd) {
    CSockConnection found(&owner, GetModuleHandle(nullptr), port, {loopback}, TRUE);
    CSockConnection lost(&owner, GetModuleHandle(nullptr), port, {loopback}, TRUE);
    CAsyncSockN* notifier = CAsyncSockN::FromThread(TRUE, GetModuleHandle(nullptr));
    ASSERT_NE(notifier, nullptr);
    // Lookups are keyed by their request handles.
    (*notifier->m_map)[0x71] = &found;
    (*notifier->m_map)[0x72] = &lost;
    notifier->m_pending = 2;
    HWND window = notifier->m_window;

    // A lookup error travels in the high word, as socket events do.
    EXPECT_EQ(SendMessage(window, WM_SOCK_LOOKUP_DONE, 0x72, MAKELONG(0, WSAHOST_NOT_FOUND)), 1);
    EXPECT_EQ(lost.m_state, SOCKSTATE_LOOKUP_FAILED);
    EXPECT_EQ(SendMessage(window, WM_SOCK_LOOKUP_DONE, 0x71, 0), 1);
    EXPECT_EQ(found.m_state, SOCKSTATE_CONNECTING); // looked up, so it connects (and registers)
    EXPECT_EQ(notifier->m_map->count(0x71), 0u);
    EXPECT_EQ(notifier->m_pending, 1);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg); // the two close requests
    EXPECT_TRUE(IsWindow(window));                                             // the connection is still pending

    // With nothing pending, the close request destroys the window and leaves the thread without a
    // notifier.
    notifier->m_pending = 0;
    EXPECT_EQ(SendMessage(window, WM_SOCK_CLOSE_NOTIFIER, 0, 0), 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(CAsyncSockN::FromThread(FALSE, nullptr), nullptr);
}

TEST_F(AsyncSockNTest, RefusedOrImpossibleConnects) {
    SOCKET closed = lib->fn_socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback;
    lib->fn_bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    lib->fn_getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len);
    // A port just given up gives a connect that is refused at once, not through a later event.
    lib->fn_closesocket(closed); // bound once, now nobody is there

    CSockConnection refused(&owner, GetModuleHandle(nullptr), lib->fn_ntohs(a.sin_port), {loopback}, TRUE);
    refused.Connect();
    EXPECT_EQ(refused.m_state, SOCKSTATE_CONNECT_FAILED);
    EXPECT_EQ(refused.m_lastError, SOCKERR_CONNECT_REFUSED);

    CSockConnection nowhere(&owner, GetModuleHandle(nullptr), port, {}, TRUE);
    nowhere.Connect();
    EXPECT_EQ(nowhere.m_state, SOCKSTATE_CONNECT_FAILED);

    lib->fn_closesocket(server);
    // lib is cleared so TearDown does not close the listening socket a second time.
    NetworkShutdown(0); // no library at all
    lib = nullptr;
    CSockConnection unbound(&owner, GetModuleHandle(nullptr), port, {loopback}, TRUE);
    unbound.Connect();
    EXPECT_EQ(unbound.m_state, SOCKSTATE_CONNECT_FAILED);
    EXPECT_EQ(unbound.m_lastError, SOCKERR_CONNECT_REFUSED);
}

} // namespace
