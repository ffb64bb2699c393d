// The one connection of the library (a process holds at most one, as the encoder makes one per run): the
// login, the outgoing data bounded by the caller's buffer size until the server has taken it, and the pump
// that every call runs to move queued bytes to the socket and take the server's frames, so that no thread
// and no timer is needed. Each call that waits for the server waits at most its own time in all, whatever
// the server sends meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/types.h"
#include "qdcon/QDCon.h"
#include "qdcon/Wire.h"

namespace qdcon {

class CDeadline;

// How the client tells the window given to Connect what happened.
using NotifyProc = void (*)(plat::HWND window, Notification what, std::int32_t status);

// What the login's key costs, how it is derived and what the time limits count on: the library's own, or a
// test's (a cheap key, a derivation that seems slow, a clock that moves with it).
struct ClientTuning {
    using Clock = std::chrono::steady_clock;
    KeyCost keyCost = InteractiveKeyCost();
    std::function<bool(const char* password, const std::uint8_t* serverSalt, const LoginAccount& account,
                       const KeyCost& cost, LoginKey& key)>
        derive = DeriveKey;
    std::function<Clock::time_point()> now = Clock::now;
};

class CClient {
public:
    explicit CClient(NotifyProc notify = nullptr, ClientTuning tuning = {})
            : m_notify(notify), m_tuning(std::move(tuning)) {}
    ~CClient() { Close(); }
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    std::int32_t Connect(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                         const char* password, std::int32_t bufferBytes);
    // Connect over a socket that is already connected to host and port, which the client then owns: the
    // login and all that follows as after Connect.
    std::int32_t ConnectOver(int socket, plat::HWND window, const char* host, std::uint32_t port,
                             const char* streamName, const char* password, std::int32_t bufferBytes);
    std::int32_t SendHeader(const StreamHeaderBlock& block, const void* header, std::int32_t length);
    std::int32_t Send(const void* data, std::int32_t length);
    std::int32_t GetInfo(ConnectionInfo& info);
    void Disconnect();

    // How long the server may keep Connect (the connection and the login, without the key's derivation,
    // which is the client's own work), SendHeader (the server's answer), Send (room for the data) and
    // Disconnect (the last frames out, the server's last frames in) waiting.
    static constexpr int kConnectTimeMs = 10000;
    static constexpr int kAnswerTimeMs = 5000;
    static constexpr int kSendTimeMs = 5000;
    static constexpr int kCloseTimeMs = 2000;

private:
    // The account named, or the status that refuses it.
    std::int32_t Begin(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                       LoginAccount& account);
    std::int32_t Open(const char* host, std::uint32_t port, const CDeadline& deadline);
    std::int32_t Start(const LoginAccount& account, const char* password, std::int32_t bufferBytes,
                       CDeadline& deadline);
    std::int32_t Login(const LoginAccount& account, const char* password, CDeadline& deadline);
    // Waits until the deadline for the next frame of the login; a status when none came.
    std::int32_t AwaitFrame(Frame& frame, const CDeadline& deadline);
    // Waits until the deadline for the socket to be readable, or writable while queued bytes can go.
    void Wait(const CDeadline& deadline);
    // Socket I/O without waiting: queued bytes out, arrived frames in.
    void Pump();
    // Data waits while the server pauses, unless the connection is closing.
    void Flush(bool closing = false);
    bool Holding() const { return m_paused && m_headerTaken; }
    // Disconnect's last flush: waits for a full socket, then an orderly shutdown, both within the close time.
    void FlushBeforeClose();
    // A pause this long in what the server sends ends the close's reading.
    static constexpr int kCloseWaitMs = 50;
    void Receive();
    void HandleArrived();
    void Handle(const Frame& frame);
    // The server's count of the data frames it has taken.
    void TakeData(std::uint32_t taken);
    // The failure a broken connection or an unexplained refusal gives.
    std::int32_t Broken() const { return m_loggedIn ? kConnectionLost : kConnectFailed; }
    void Fail(std::int32_t status);
    void Notify(Notification what, std::int32_t status = 0);
    void Close();
    std::size_t Queued() const { return m_queue.size() - m_queueHead; }

    NotifyProc m_notify;
    ClientTuning m_tuning;
    int m_socket = -1;
    plat::HWND m_window = nullptr;
    bool m_loggedIn = false;
    // The first failure of the connection; every later call reports it.
    std::int32_t m_failure = kOk;
    bool m_paused = false;
    bool m_headerSent = false;
    bool m_headerTaken = false;
    // Data frames queued, and taken by the server as it last said; the bytes of each frame not yet taken, in
    // order, and their sum, which the buffer size bounds.
    std::uint32_t m_dataFrames = 0;
    std::uint32_t m_dataTaken = 0;
    std::deque<std::size_t> m_untaken;
    std::size_t m_untakenBytes = 0;
    std::size_t m_bufferBytes = 0;
    std::vector<std::uint8_t> m_queue;
    std::size_t m_queueHead = 0;
    CFrameReader m_reader;
    // The server has closed its side; what it sent before is still to be taken.
    bool m_closedByPeer = false;
    std::uint32_t m_sent = 0;
};

} // namespace qdcon
