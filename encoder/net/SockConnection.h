// A non-blocking connection driven by the thread's notification window.
#pragma once

#include <vector>

#include "plat/winsock.h"

class CAsyncSockN;

// Told when its connection becomes ready (code 3, error 0) or has news while connected.
class CSockOwner {
public:
    virtual ~CSockOwner() = default;
    virtual void OnSocketNotify(int code, int error) = 0;
};

inline constexpr int SOCKSTATE_CLOSED = 0;
inline constexpr int SOCKSTATE_LOOKUP_FAILED = 3;
inline constexpr int SOCKSTATE_CONNECTING = 4;
inline constexpr int SOCKSTATE_CONNECT_FAILED = 5;
inline constexpr int SOCKSTATE_CONNECTED = 6;
inline constexpr int SOCKERR_CONNECT_REFUSED = 19;

class CSockConnection {
public:
    // addresses: the resolved host's IPv4 addresses in network byte order.
    CSockConnection(CSockOwner* owner, plat::HINSTANCE instance, plat::u_short port,
                    std::vector<plat::u_long> addresses, plat::BOOL connectNow);
    ~CSockConnection();
    CSockConnection(const CSockConnection&) = delete;
    CSockConnection& operator=(const CSockConnection&) = delete;

    void Connect();
    void OnLookupDone(plat::BOOL succeeded);
    void TellOwner();

    plat::SOCKET m_socket;
    int m_lastError;
    plat::WORD m_connectStarted;
    CSockOwner* m_owner;
    plat::BOOL m_connectNow;
    plat::HINSTANCE m_instance;
    plat::u_short m_port;
    std::vector<plat::u_long> m_addresses;
    CAsyncSockN* m_notifier;
    int m_state;

private:
    void Fail();
};
