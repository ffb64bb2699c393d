// A server of the connection library's protocol on 127.0.0.1, in a thread of its own so that the
// library's blocking login can be answered: it checks the login's answer against its password for the
// account the client names, records every frame and byte it receives, and plays a script of refusals, pauses and a vanishing act, or a handler of the
// test's own for what a hostile server does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qdcon/QDCon.h"
#include "qdcon/Wire.h"

// The connection as a script's handler sees it, from the server's thread.
class CLoopbackPeer {
public:
    CLoopbackPeer(int fd, const std::atomic<bool>& stop) : m_fd(fd), m_stop(stop) {}
    // False when the client has gone or the server stops before all is sent.
    bool Send(const std::vector<std::uint8_t>& bytes) const;
    bool SendFrame(qdcon::FrameType type, const std::vector<std::uint8_t>& payload = {}) const;
    // Waits ms; false when the server stops meanwhile.
    bool Pause(int ms) const;

private:
    int m_fd;
    const std::atomic<bool>& m_stop;
};

// What the handler has made of a frame: the server gives its usual answer, or nothing more (the handler has
// answered, or stays silent), or closes the connection.
enum class LoopbackAction { kUsual, kDone, kClose };

struct LoopbackScript {
    std::string password = "sesame";
    // The status the server refuses with at that point, if any.
    std::optional<std::int32_t> refuseHello = std::nullopt;
    std::optional<std::int32_t> refuseLogin = std::nullopt;
    std::optional<std::int32_t> refuseHeader = std::nullopt;
    // Refused with refuseDataStatus once this many data frames have arrived.
    std::size_t refuseAfterData = 0;
    std::int32_t refuseDataStatus = 0;
    // The connection is closed once this many data frames have arrived.
    std::size_t vanishAfterData = 0;
    // Asks for a pause before taking the header, and resumes this long after.
    int busyMs = -1;
    // Asks for a pause before taking the header, and resumes at Release.
    bool pauseUntilRelease = false;
    // After the header, nothing more is read until Release.
    bool holdAfterHeader = false;
    // The receive buffer of the accepted socket (0: the system's).
    int receiveBuffer = 0;
    // Sees every frame from the client first, the login's too.
    std::function<LoopbackAction(const CLoopbackPeer&, const qdcon::Frame&)> onFrame = nullptr;
};

struct LoopbackRecord {
    std::vector<std::uint8_t> received; // every byte, frames and all
    qdcon::LoginAccount account;        // as the hello named it
    std::string streamName;
    bool answerGood = false;
    bool welcomed = false;
    std::vector<std::uint8_t> headerBlock;
    std::vector<std::uint8_t> header;
    std::vector<std::vector<std::uint8_t>> blocks;
    bool bye = false;
    bool closed = false;

    std::vector<std::uint8_t> Data() const;
};

class CLoopbackServer {
public:
    explicit CLoopbackServer(LoopbackScript script = {});
    ~CLoopbackServer();
    CLoopbackServer(const CLoopbackServer&) = delete;
    CLoopbackServer& operator=(const CLoopbackServer&) = delete;

    unsigned Port() const { return m_port; }
    void Release() { m_released = true; }
    // What has arrived so far.
    LoopbackRecord Record() const;
    // Waits until the client has closed the connection (or the server has); false after timeoutMs.
    bool WaitClosed(int timeoutMs = 10000) const;

private:
    struct Session;
    void Serve();
    void Run(int fd);
    // The server's usual answer to a frame; false: the connection ends.
    bool Answer(const CLoopbackPeer& peer, const qdcon::Frame& frame, Session& session);

    LoopbackScript m_script;
    int m_listener = -1;
    unsigned m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    // The server's salt, made once; the password's key for the account of the last login.
    std::uint8_t m_salt[qdcon::kSaltBytes] = {};
    bool m_keyMade = false;
    qdcon::LoginAccount m_keyAccount;
    qdcon::LoginKey m_key;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    LoopbackRecord m_record;
    std::thread m_thread;
};
