// A server of the connection library's protocol on 127.0.0.1, in a thread of its own so that the
// library's blocking login can be answered: it checks the login's answer against its password, records every
// frame and byte it receives, and plays a script of refusals, pauses and a vanishing act.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct LoopbackScript {
    std::string password = "sesame";
    // Non-zero: the status the server refuses with at that point.
    std::int32_t refuseHello = 0;
    std::int32_t refuseLogin = 0;
    std::int32_t refuseHeader = 0;
    // Refused with refuseDataStatus once this many data frames have arrived.
    std::size_t refuseAfterData = 0;
    std::int32_t refuseDataStatus = 0;
    // The connection is closed once this many data frames have arrived.
    std::size_t vanishAfterData = 0;
    // Asks for a pause before taking the header, and resumes this long after.
    int busyMs = -1;
    // After the header, nothing more is read until Release.
    bool holdAfterHeader = false;
    // The receive buffer of the accepted socket (0: the system's).
    int receiveBuffer = 0;
};

struct LoopbackRecord {
    std::vector<std::uint8_t> received; // every byte, frames and all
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
    void Serve();
    void Session(int fd);

    LoopbackScript m_script;
    int m_listener = -1;
    unsigned m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    LoopbackRecord m_record;
    std::thread m_thread;
};
