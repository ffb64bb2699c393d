// The one connection of the library (a process holds at most one, as the encoder makes one per run): the
// login, the outgoing queue bounded by the caller's buffer size, and the pump that every call runs to move
// queued bytes to the socket and take the server's frames, so that no thread and no timer is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"
#include "qdcon/QDCon.h"
#include "qdcon/Wire.h"

namespace qdcon {

class CClient {
public:
    CClient() = default;
    ~CClient() { Close(); }
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    std::int32_t Connect(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                         const char* password, std::int32_t bufferBytes);
    std::int32_t SendHeader(const StreamHeaderBlock& block, const void* header, std::int32_t length);
    std::int32_t Send(const void* data, std::int32_t length);
    std::int32_t GetInfo(ConnectionInfo& info);
    void Disconnect();

private:
    std::int32_t Open(const char* host, std::uint32_t port);
    std::int32_t Login(const std::string& streamName, const char* password);
    // Waits up to the answer time for the next frame; a status when none came.
    std::int32_t AwaitFrame(Frame& frame);
    // Socket I/O without waiting: queued bytes out, arrived frames in.
    void Pump();
    void Flush();
    // Disconnect's last flush: bounded waits for a full socket, then an orderly shutdown.
    void FlushBeforeClose();
    static constexpr int kCloseWaits = 40;
    static constexpr int kCloseWaitMs = 50;
    void Receive();
    void Handle(const Frame& frame);
    void Fail(std::int32_t status);
    void Notify(Notification what, std::int32_t status = 0);
    void Close();
    std::size_t Queued() const { return m_queue.size() - m_queueHead; }

    int m_socket = -1;
    plat::HWND m_window = nullptr;
    bool m_loggedIn = false;
    // The first failure of the connection; every later call reports it.
    std::int32_t m_failure = kOk;
    bool m_paused = false;
    bool m_headerTaken = false;
    // Data frames queued, and taken by the server as it last said.
    std::uint32_t m_dataFrames = 0;
    std::uint32_t m_dataTaken = 0;
    std::size_t m_bufferBytes = 0;
    std::vector<std::uint8_t> m_queue;
    std::size_t m_queueHead = 0;
    std::vector<std::uint8_t> m_incoming;
    std::uint32_t m_sent = 0;
};

} // namespace qdcon
