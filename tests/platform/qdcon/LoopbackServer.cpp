/*
 * Runs the loopback server on a background thread that takes one connection at a time, feeds the
 * received bytes to a frame reader, and answers each complete frame. Each frame goes through the
 * script's handler or gets the usual protocol answer. The constructor binds and listens before the
 * thread starts. The destructor raises the stop flag, which the waits in Serve, Run, Send and
 * Pause recheck every kPollMs, and then joins. The record is shared with the test thread under
 * m_mutex, and the end of each connection is signalled through m_changed for WaitClosed.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// Every poll and sleep here lasts at most this long, so a stop or release is noticed within about
// 20 ms.
constexpr int kPollMs = 20;
constexpr unsigned kLowestPort = 1025;
constexpr unsigned kHighestPort = 9999;

std::vector<std::uint8_t> Be32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

} // namespace

bool CLoopbackPeer::Send(const std::vector<std::uint8_t>& bytes) const {
    // Never blocked for good by a client that reads nothing: the server's stop ends the wait.
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (m_stop) return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        // poll waits for room, and MSG_DONTWAIT keeps send itself from blocking, so m_stop is
        // rechecked between partial writes. MSG_NOSIGNAL turns a closed client into an error
        // return instead of SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CLoopbackPeer::SendFrame(qdcon::FrameType type, const std::vector<std::uint8_t>& payload) const {
    std::vector<std::uint8_t> out;
    qdcon::AppendFrame(out, type, payload.data(), payload.size());
    return Send(out);
}

// Sleeps in steps of at most 20 ms so a stop cuts the wait short; a zero or negative ms returns at
// once.
bool CLoopbackPeer::Pause(int ms) const {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, kPollMs)));
    return !m_stop;
}

std::vector<std::uint8_t> LoopbackRecord::Data() const {
    std::vector<std::uint8_t> all;
    for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
    return all;
}

// State for one connection. The challenge sent with the last hello is checked by the answer.
// holding stops reading after the header until Release. pausing means a ready frame is still owed,
// due at readyAt or at Release.
struct CLoopbackServer::Session {
    std::uint8_t challenge[qdcon::kChallengeBytes] = {};
    qdcon::LoginAccount account;
    bool holding = false;
    bool pausing = false;
    Clock::time_point readyAt{};
};

CLoopbackServer::CLoopbackServer(LoopbackScript script) : m_script(std::move(script)) {
    qdcon::RandomBytes(m_salt, sizeof m_salt);
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_script.receiveBuffer > 0) {
        setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &m_script.receiveBuffer, sizeof m_script.receiveBuffer);
    }
    // The encoder takes ports from 1000 to 9999 only: the first free one from a place of this process's own.
    const unsigned first = kLowestPort + static_cast<unsigned>(::getpid()) % (kHighestPort - kLowestPort);
    // The walk starts at a port that depends on the process id and steps by 7919, which shares no
    // factor with the 8975 ports from 1025 to 9999, so each port is tried at most once. For
    // example, pid 100 starts at 1125, and the next port is 1025 + (100 + 7919) % 8975 = 9044.
    for (unsigned i = 0; i <= kHighestPort - kLowestPort && m_port == 0; ++i) {
        const unsigned port = kLowestPort + (first - kLowestPort + i * 7919u) % (kHighestPort - kLowestPort + 1);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) m_port = port;
    }
    // A failed socket, bind or listen leaves Port() at 0; the thread still starts, so the
    // destructor's join stays valid.
    if (m_port != 0 && ::listen(m_listener, 4) != 0) m_port = 0;
    m_thread = std::thread([this] { Serve(); });
}

CLoopbackServer::~CLoopbackServer() {
    // The stop is raised before the join so the thread's loops end; the listener is closed only
    // once the thread no longer polls it.
    m_stop = true;
    m_thread.join();
    if (m_listener >= 0) ::close(m_listener);
}

LoopbackRecord CLoopbackServer::Record() const {
    std::lock_guard lock(m_mutex);
    return m_record;
}

bool CLoopbackServer::WaitClosed(int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_record.closed; });
}

// A second client waits in the listen backlog of 4 until Run returns for the current one.
void CLoopbackServer::Serve() {
    while (!m_stop) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Run(fd);
        ::close(fd);
        std::lock_guard lock(m_mutex);
        m_record.closed = true;
        m_changed.notify_all();
    }
}

void CLoopbackServer::Run(int fd) {
    const CLoopbackPeer peer(fd, m_stop);
    qdcon::CFrameReader reader;
    Session session;
    while (!m_stop) {
        // With pauseUntilRelease the owed ready frame waits for Release; otherwise it goes once
        // busyMs has passed since the header.
        if (session.pausing && (m_script.pauseUntilRelease ? m_released.load() : Clock::now() >= session.readyAt)) {
            peer.SendFrame(qdcon::kReadyFrame);
            session.pausing = false;
        }
        if (session.holding && !m_released) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            continue;
        }
        qdcon::Frame frame;
        int taken = 0;
        // Every complete frame already buffered is handled before more is read. The hold is
        // rechecked per frame, so frames after the header stay in the reader until Release. kDone
        // skips the usual answer, while kClose or a false answer ends the connection.
        while (!(session.holding && !m_released) && (taken = reader.Take(frame)) > 0) {
            const LoopbackAction action = m_script.onFrame ? m_script.onFrame(peer, frame) : LoopbackAction::kUsual;
            if (action == LoopbackAction::kClose) return;
            if (action == LoopbackAction::kUsual && !Answer(peer, frame, session)) return;
        }
        if (taken < 0) return;
        if (session.holding && !m_released) continue;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        std::uint8_t chunk[4096];
        // No more is read than the reader has room for. Zero means the client closed, and a
        // negative value is an error.
        const ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, reader.Room()), 0);
        if (n <= 0) return;
        reader.Append(chunk, static_cast<std::size_t>(n));
        std::lock_guard lock(m_mutex);
        m_record.received.insert(m_record.received.end(), chunk, chunk + n);
    }
}

bool CLoopbackServer::Answer(const CLoopbackPeer& peer, const qdcon::Frame& frame, Session& session) {
    std::unique_lock lock(m_mutex);
    LoopbackRecord& r = m_record;
    switch (frame.type) {
    case qdcon::kHello: {
        const bool known = qdcon::DecodeHello(frame.payload, session.account);
        r.account = session.account;
        r.streamName = session.account.streamName;
        lock.unlock();
        if (!known) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(qdcon::kProtocolError));
            return false;
        }
        if (m_script.refuseHello) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(*m_script.refuseHello));
            return false;
        }
        const qdcon::LoginAccount& a = session.account;
        // The Argon2id key is derived only when the account differs from the last one derived, so
        // repeated logins to one account pay that cost once.
        if (!m_keyMade || a != m_keyAccount) {
            m_keyAccount = a;
            m_keyMade = qdcon::DeriveKey(m_script.password.c_str(), m_salt, a, qdcon::InteractiveKeyCost(), m_key);
        }
        qdcon::RandomBytes(session.challenge, sizeof session.challenge);
        std::vector<std::uint8_t> payload(m_salt, m_salt + sizeof m_salt);
        payload.insert(payload.end(), session.challenge, session.challenge + sizeof session.challenge);
        peer.SendFrame(qdcon::kChallenge, payload);
        return true;
    }
    case qdcon::kAnswer:
        r.answerGood = m_keyMade && qdcon::CheckAnswer(m_key, session.challenge, session.account.streamName,
                                                       frame.payload.data(), frame.payload.size());
        r.welcomed = r.answerGood && !m_script.refuseLogin;
        lock.unlock();
        if (!r.answerGood) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(21));
            return false;
        }
        if (m_script.refuseLogin) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(*m_script.refuseLogin));
            return false;
        }
        peer.SendFrame(qdcon::kWelcome);
        return true;
    case qdcon::kHeader:
        // The first 18 bytes are the header block and the rest is the header, so a 22-byte payload
        // splits into 18 and 4.
        r.headerBlock.assign(frame.payload.begin(),
                             frame.payload.begin() + std::min<std::size_t>(18, frame.payload.size()));
        if (frame.payload.size() > 18) r.header.assign(frame.payload.begin() + 18, frame.payload.end());
        lock.unlock();
        if (m_script.refuseHeader) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(*m_script.refuseHeader));
            return true;
        }
        if (m_script.busyMs >= 0 || m_script.pauseUntilRelease) {
            peer.SendFrame(qdcon::kBusyFrame);
            session.readyAt = Clock::now() + std::chrono::milliseconds(m_script.busyMs);
            session.pausing = true;
        }
        peer.SendFrame(qdcon::kHeaderTaken);
        session.holding = m_script.holdAfterHeader;
        return true;
    case qdcon::kData: {
        r.blocks.push_back(frame.payload);
        // The count includes this frame. The second data frame gives 2, which is matched against
        // the script's thresholds and sent back as 00 00 00 02.
        const auto taken = static_cast<std::uint32_t>(r.blocks.size());
        lock.unlock();
        if (m_script.vanishAfterData != 0 && taken == m_script.vanishAfterData) return false;
        if (m_script.refuseAfterData != 0 && taken == m_script.refuseAfterData) {
            peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(m_script.refuseDataStatus));
            return true;
        }
        peer.SendFrame(qdcon::kDataTaken, Be32(taken));
        return true;
    }
    case qdcon::kBye:
        // Bye only marks the record; the connection ends when the client closes and recv returns
        // 0.
        r.bye = true;
        return true;
    default:
        return true;
    }
}
