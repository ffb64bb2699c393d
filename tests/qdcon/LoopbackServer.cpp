/*
 * Plays the server side of the qdcon wire protocol on the loopback address, following a
 * LoopbackScript, so client code can be tested against it. The constructor binds and listens, then
 * starts a thread that runs Serve. Serve accepts one connection at a time and hands it to Session,
 * which parses frames, answers them and writes what it saw into m_record under m_mutex. Record
 * copies that record, and WaitClosed waits on m_changed for a session to end. The destructor sets
 * m_stop, which both loops check at least every kPollMs, then joins the thread. m_port stays 0
 * when no port could be bound or listened on.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "qdcon/Wire.h"

namespace {

// Poll timeout. It bounds how long the loops take to notice m_stop, m_released or a due Ready
// frame.
constexpr int kPollMs = 20;
constexpr unsigned kLowestPort = 1025;
constexpr unsigned kHighestPort = 9999;

// send may write only part of the frame, so it loops until the whole frame is out. MSG_NOSIGNAL
// turns a vanished peer into an error instead of SIGPIPE. On any error it gives up without a word,
// and the session then ends at its next recv.
void SendFrame(int fd, qdcon::FrameType type, const std::vector<std::uint8_t>& payload = {}) {
    std::vector<std::uint8_t> out;
    qdcon::AppendFrame(out, type, payload.data(), payload.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

// Joins the payloads of all data frames in arrival order.
std::vector<std::uint8_t> LoopbackRecord::Data() const {
    std::vector<std::uint8_t> all;
    for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
    return all;
}

CLoopbackServer::CLoopbackServer(LoopbackScript script) : m_script(std::move(script)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set on the listener before bind and listen. A zero or negative value leaves the system
    // default.
    if (m_script.receiveBuffer > 0) {
        setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_script.receiveBuffer, sizeof m_script.receiveBuffer);
    }
    // The encoder takes ports from 1000 to 9999 only: the first free one from a place of this process's own.
    const unsigned first = kLowestPort + static_cast<unsigned>(::getpid()) % (kHighestPort - kLowestPort);
    for (unsigned i = 0; i <= kHighestPort - kLowestPort && m_port == 0; ++i) {
        // Steps 7919 places at a time modulo 8975, the number of ports from 1025 to 9999. 7919 is
        // prime and 8975 = 25 × 359, so the steps visit every port once before repeating. Example:
        // pid 12345 gives 12345 % 8974 = 3371, so the first port is 4396; the next is 1025 + (3371
        // + 7919) % 8975 = 3340.
        const unsigned port = kLowestPort + (first - kLowestPort + i * 7919u) % (kHighestPort - kLowestPort + 1);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) m_port = port;
    }
    // If listen fails, the port is reported as 0, the same as if no port could be bound.
    if (m_port != 0 && ::listen(m_listener, 4) != 0) m_port = 0;
    m_thread = std::thread([this] { Serve(); });
}

// The thread is joined before the listener is closed, so Serve never polls a closed descriptor.
CLoopbackServer::~CLoopbackServer() {
    m_stop = true;
    m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
}

// Copies under the lock, so a test gets a consistent snapshot while a session is still writing.
LoopbackRecord CLoopbackServer::Record() const {
    std::lock_guard lock(m_mutex);
    return m_record;
}

// Returns false on timeout. closed is never reset, so once a first session has ended, every later
// wait returns true at once.
bool CLoopbackServer::WaitClosed(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_record.closed; });
}

// Sessions run one after another on this thread. closed is set only after the descriptor is
// closed, so a waiting test sees the connection fully gone.
void CLoopbackServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Session(fd);
        ::close(fd);
        std::lock_guard lock(m_mutex);
        m_record.closed = true;
        m_changed.notify_all();
    }
}

// incoming holds received bytes that do not yet make a whole frame. challenge is the one sent for
// the last hello, and name is the stream name from it. holding stops reading after a header until
// m_released is set. pausing means a Ready frame is due at readyAt.
void CLoopbackServer::Session(int fd) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> incoming;
    std::uint8_t challenge[qdcon::kChallengeBytes];
    std::string name;
    bool holding = false;
    Clock::time_point readyAt{};
    bool pausing = false;
    while (!m_stop) {
        // Ready goes out on the first loop turn at or after readyAt, so it can be late by up to
        // about kPollMs. Example: busyMs 0 sends it on the next turn.
        if (pausing && Clock::now() >= readyAt) {
            SendFrame(fd, qdcon::kReadyFrame);
            pausing = false;
        }
        // While holding, the socket is not read. Unread data stays in the kernel buffers, so a
        // client that keeps sending can end up blocked.
        if (holding && !m_released) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        std::uint8_t chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means the client closed and negative means an error. Either way, returning lets
        // Serve close the socket and mark the record closed.
        if (n <= 0) return;
        incoming.insert(incoming.end(), chunk, chunk + n);
        {
            std::lock_guard lock(m_mutex);
            // Every raw byte is kept, partial frames included, before any parsing.
            m_record.received.insert(m_record.received.end(), chunk, chunk + n);
        }
        qdcon::Frame frame;
        // TakeFrame removes whole frames from the front of incoming, and a positive result means
        // it took one. A partial frame waits for the next recv.
        while (qdcon::TakeFrame(incoming, frame) > 0) {
            std::unique_lock lock(m_mutex);
            LoopbackRecord& r = m_record;
            switch (frame.type) {
            case qdcon::kHello:
                // The first payload byte is skipped and the rest is the stream name; an empty
                // payload gives an empty name.
                name.assign(frame.payload.begin() + (frame.payload.empty() ? 0 : 1), frame.payload.end());
                r.streamName = name;
                lock.unlock();
                if (m_script.refuseHello != 0) {
                    SendFrame(fd, qdcon::kRefuse, qdcon::EncodeStatus(m_script.refuseHello));
                    return;
                }
                // A new challenge is made for each hello and kept to check the answer that
                // follows.
                qdcon::RandomChallenge(challenge);
                SendFrame(fd, qdcon::kChallenge, std::vector<std::uint8_t>(challenge, challenge + sizeof challenge));
                break;
            case qdcon::kAnswer:
                r.answerGood = qdcon::CheckAnswer(m_script.password.c_str(), challenge, name, frame.payload.data(),
                                                  frame.payload.size());
                r.welcomed = r.answerGood && m_script.refuseLogin == 0;
                lock.unlock();
                // A wrong answer is refused with the fixed status 21 before the script's
                // refuseLogin is looked at, and either refusal ends the session.
                if (!r.answerGood) {
                    SendFrame(fd, qdcon::kRefuse, qdcon::EncodeStatus(21));
                    return;
                }
                if (m_script.refuseLogin != 0) {
                    SendFrame(fd, qdcon::kRefuse, qdcon::EncodeStatus(m_script.refuseLogin));
                    return;
                }
                SendFrame(fd, qdcon::kWelcome);
                break;
            case qdcon::kHeader:
                // At most the first 18 payload bytes go to headerBlock, and any bytes beyond them
                // go to header.
                r.headerBlock.assign(frame.payload.begin(),
                                     frame.payload.begin() + std::min<std::size_t>(18, frame.payload.size()));
                if (frame.payload.size() > 18) r.header.assign(frame.payload.begin() + 18, frame.payload.end());
                lock.unlock();
                // A refused header does not end the session: break goes back to reading frames.
                if (m_script.refuseHeader != 0) {
                    SendFrame(fd, qdcon::kRefuse, qdcon::EncodeStatus(m_script.refuseHeader));
                    break;
                }
                // With busyMs 0 or more, Busy is sent before HeaderTaken, and Ready follows busyMs
                // later from the top of the loop.
                if (m_script.busyMs >= 0) {
                    SendFrame(fd, qdcon::kBusyFrame);
                    readyAt = Clock::now() + std::chrono::milliseconds(m_script.busyMs);
                    pausing = true;
                }
                SendFrame(fd, qdcon::kHeaderTaken);
                holding = m_script.holdAfterHeader;
                break;
            case qdcon::kData: {
                r.blocks.push_back(frame.payload);
                // A count over the whole record, so blocks from earlier sessions on this server
                // count too.
                const auto taken = static_cast<std::uint32_t>(r.blocks.size());
                lock.unlock();
                // Returning without a reply closes the connection right after the block has been
                // recorded.
                if (m_script.vanishAfterData != 0 && taken == m_script.vanishAfterData) return;
                if (m_script.refuseAfterData != 0 && taken == m_script.refuseAfterData) {
                    SendFrame(fd, qdcon::kRefuse, qdcon::EncodeStatus(m_script.refuseDataStatus));
                    break;
                }
                // The count goes out as four big-endian bytes; for example, 258 is sent as 00 00
                // 01 02.
                SendFrame(fd, qdcon::kDataTaken,
                          {static_cast<std::uint8_t>(taken >> 24), static_cast<std::uint8_t>(taken >> 16),
                           static_cast<std::uint8_t>(taken >> 8), static_cast<std::uint8_t>(taken)});
                break;
            }
            case qdcon::kBye:
                // Bye gets no reply, and the session goes on until the client closes.
                r.bye = true;
                break;
            default:
                break;
            }
            // Frames already in incoming after the header stay unparsed when holding starts. Even
            // after release they are only taken after the next successful recv.
            if (holding && !m_released) break;
        }
    }
}
