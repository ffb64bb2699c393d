#include "Client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace qdcon {

// The end of one call's time with the server.
class CDeadline {
public:
    explicit CDeadline(int ms) : m_end(Clock::now() + std::chrono::milliseconds(ms)) {}
    // Milliseconds left, rounded up; 0 once the time is over.
    int Left() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - Clock::now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point m_end;
};

namespace {

// The kernel's share of the outgoing data stays small, so that the queue's fill tells how far the server is
// behind.
constexpr int kSocketSendBuffer = 8192;

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits for the socket to be readable (or writable); false on time-out.
bool WaitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// The status a refusal ends the stream with: a failure this library reports, else the generic one. A refusal
// is never a success, a pause, a healthy connection or a missing library.
std::int32_t RefusalStatus(const Frame& frame, std::int32_t generic) {
    switch (const std::int32_t status = DecodeStatus(frame.payload)) {
    case kInvalidSocket:
    case kConnectFailed:
    case kConnectionLost:
    case kLoginRefused:
    case kUnknownHost:
    case kBadStreamName:
    case kSendFailed:
    case kProtocolError:
    case kNotResponding:
        return status;
    default:
        return generic;
    }
}

} // namespace

std::int32_t CClient::Begin(plat::HWND window, const char* streamName, std::string& name) {
    Close();
    m_window = window;
    m_failure = kOk;
    name = streamName ? streamName : "";
    return name.empty() || name.size() > kMaxStreamName ? kBadStreamName : kOk;
}

std::int32_t CClient::Connect(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                              const char* password, std::int32_t bufferBytes) {
    std::string name;
    const std::int32_t named = Begin(window, streamName, name);
    if (host == nullptr || *host == '\0') return kUnknownHost;
    if (named != kOk) return named;
    if (port == 0 || port > 65535) return kConnectFailed;
    const CDeadline deadline(kConnectTimeMs);
    const std::int32_t status = Open(host, port, deadline);
    return status == kOk ? Start(name, password, bufferBytes, deadline) : status;
}

std::int32_t CClient::ConnectOver(int socket, plat::HWND window, const char* streamName, const char* password,
                                  std::int32_t bufferBytes) {
    std::string name;
    const std::int32_t named = Begin(window, streamName, name);
    m_socket = socket;
    if (named != kOk || !SetNonBlocking(socket)) {
        Close();
        return named != kOk ? named : kInvalidSocket;
    }
    return Start(name, password, bufferBytes, CDeadline(kConnectTimeMs));
}

std::int32_t CClient::Open(const char* host, std::uint32_t port, const CDeadline& deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(host, service.c_str(), &hints, &found) != 0 || found == nullptr) return kUnknownHost;
    std::int32_t status = kConnectFailed;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            status = kInvalidSocket;
            continue;
        }
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!SetNonBlocking(fd)) {
            ::close(fd);
            status = kInvalidSocket;
            continue;
        }
        int result = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            if (!WaitFor(fd, POLLOUT, deadline.Left())) {
                ::close(fd);
                status = kNotResponding;
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            result = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
        }
        if (result == 0) {
            m_socket = fd;
            status = kOk;
            break;
        }
        ::close(fd);
        status = kConnectFailed;
    }
    freeaddrinfo(found);
    return status;
}

std::int32_t CClient::Start(const std::string& streamName, const char* password, std::int32_t bufferBytes,
                            const CDeadline& deadline) {
    m_bufferBytes = bufferBytes > 0 ? static_cast<std::size_t>(bufferBytes) : 0;
    const std::int32_t status = Login(streamName, password, deadline);
    if (status != kOk) {
        // No connection is left to fail: later calls say there is none.
        Close();
        m_failure = kOk;
        return status;
    }
    m_loggedIn = true;
    Notify(kNotifyConnected);
    return kOk;
}

std::int32_t CClient::Login(const std::string& streamName, const char* password, const CDeadline& deadline) {
    std::vector<std::uint8_t> hello{kProtocolVersion};
    hello.insert(hello.end(), streamName.begin(), streamName.end());
    AppendFrame(m_queue, kHello, hello.data(), hello.size());
    Frame frame;
    std::int32_t status = AwaitFrame(frame, deadline);
    if (status != kOk) return status;
    if (frame.type == kRefuse) return RefusalStatus(frame, kConnectFailed);
    if (frame.type != kChallenge || frame.payload.size() != kChallengePayload) return kProtocolError;

    LoginKey key;
    if (!DeriveKey(password, frame.payload.data(), m_keyCost, key)) return kLoginRefused;
    std::uint8_t answer[kAnswerBytes];
    ComputeAnswer(key, frame.payload.data() + kSaltBytes, streamName, answer);
    AppendFrame(m_queue, kAnswer, answer, sizeof answer);
    status = AwaitFrame(frame, deadline);
    if (status != kOk) return status;
    if (frame.type == kRefuse) return RefusalStatus(frame, kConnectFailed);
    return frame.type == kWelcome ? kOk : kProtocolError;
}

std::int32_t CClient::AwaitFrame(Frame& frame, const CDeadline& deadline) {
    for (;;) {
        Flush();
        const int taken = m_reader.Take(frame);
        if (taken < 0) return kProtocolError;
        if (taken > 0) return kOk;
        // A close counts once the frames that came before it have been taken: a refusal says why.
        if (m_closedByPeer) Fail(Broken());
        if (m_failure != kOk) return m_failure;
        const int left = deadline.Left();
        if (left == 0) return kNotResponding;
        const short events = static_cast<short>(POLLIN | (Queued() != 0 ? POLLOUT : 0));
        if (WaitFor(m_socket, events, left)) Receive();
    }
}

std::int32_t CClient::SendHeader(const StreamHeaderBlock& block, const void* header, std::int32_t length) {
    if (m_socket < 0 || !m_loggedIn) return m_failure != kOk ? m_failure : kInvalidSocket;
    if (length < 0 || (length > 0 && header == nullptr)) return kProtocolError;
    std::vector<std::uint8_t> payload(block.bytes, block.bytes + sizeof block.bytes);
    const auto* p = static_cast<const std::uint8_t*>(header);
    if (length > 0) payload.insert(payload.end(), p, p + length);
    AppendFrame(m_queue, kHeader, payload.data(), payload.size());
    m_headerSent = true;
    // The server says whether it takes the stream before any data follows, within one answer's time however
    // much else it sends meanwhile.
    const CDeadline deadline(kAnswerTimeMs);
    for (;;) {
        Pump();
        if (m_failure != kOk) return m_failure;
        if (m_headerTaken) return kOk;
        const int left = deadline.Left();
        if (left == 0) {
            Fail(kNotResponding);
            return m_failure;
        }
        WaitFor(m_socket, static_cast<short>(POLLIN | (Queued() != 0 ? POLLOUT : 0)), left);
    }
}

std::int32_t CClient::Send(const void* data, std::int32_t length) {
    if (m_socket < 0 || !m_loggedIn) return m_failure != kOk ? m_failure : kInvalidSocket;
    Pump();
    if (m_failure != kOk) return m_failure;
    if (length <= 0 || data == nullptr) return kOk;
    // A block that does not fit waits for room; one larger than the whole buffer goes when the queue is empty.
    const std::size_t frameBytes = kFrameHead + static_cast<std::size_t>(length);
    if (m_paused || (Queued() != 0 && Queued() + frameBytes > m_bufferBytes)) return kBusy;
    AppendFrame(m_queue, kData, data, static_cast<std::size_t>(length));
    ++m_dataFrames;
    Pump();
    return m_failure;
}

std::int32_t CClient::GetInfo(ConnectionInfo& info) {
    if (m_socket < 0 && m_failure == kOk) return kInvalidSocket;
    if (m_socket >= 0) Pump();
    const bool untaken = Queued() != 0 || m_dataTaken != m_dataFrames;
    const std::int32_t status = m_failure != kOk ? m_failure : untaken ? kSending : kOk;
    StoreLe32(info.bytes + kInfoStatusOffset, static_cast<std::uint32_t>(status));
    StoreLe32(info.bytes + kInfoSentOffset, m_sent);
    StoreLe32(info.bytes + kInfoQueuedOffset, static_cast<std::uint32_t>(Queued()));
    return kOk;
}

void CClient::Disconnect() {
    if (m_socket >= 0) {
        if (m_failure == kOk) {
            AppendFrame(m_queue, kBye, nullptr, 0);
            FlushBeforeClose();
        }
        Notify(kNotifyDisconnected);
    }
    Close();
    m_failure = kOk;
}

void CClient::FlushBeforeClose() {
    // A closing frame still queued behind a full socket would be lost with the socket, so the close waits for
    // it. Then the sending side is shut and what the server still sends is read until it pauses: a close with
    // unread input resets the connection, and the server could lose the last frames. A server that never
    // pauses is cut off when the close time is over.
    const CDeadline deadline(kCloseTimeMs);
    while (m_socket >= 0 && m_failure == kOk && Queued() != 0) {
        Flush();
        const int left = deadline.Left();
        if (Queued() == 0 || left == 0) break;
        WaitFor(m_socket, POLLOUT, left);
    }
    if (m_socket < 0) return;
    ::shutdown(m_socket, SHUT_WR);
    std::uint8_t chunk[4096];
    for (int left = deadline.Left(); left > 0; left = deadline.Left()) {
        if (!WaitFor(m_socket, POLLIN, std::min(left, kCloseWaitMs))) break;
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
}

void CClient::Pump() {
    Flush();
    Receive();
}

void CClient::Flush() {
    while (m_socket >= 0 && m_failure == kOk && Queued() != 0) {
        const ssize_t n = ::send(m_socket, m_queue.data() + m_queueHead, Queued(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            Fail(Broken());
            return;
        }
        m_queueHead += static_cast<std::size_t>(n);
        m_sent += static_cast<std::uint32_t>(n);
        if (Queued() == 0) {
            m_queue.clear();
            m_queueHead = 0;
            if (m_loggedIn) Notify(kNotifyQueueEmpty);
        } else if (m_queueHead > (1u << 16) && m_queueHead > m_queue.size() / 2) {
            m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(m_queueHead));
            m_queueHead = 0;
        }
    }
}

void CClient::Receive() {
    // After the login every frame is handled as it comes, so the reader holds at most one frame's bytes. One
    // call reads at most that much: a server that never stops sending cannot hold it, and what it sends
    // beyond that waits in the socket. During the login the frames wait in the reader for the login's waits.
    if (m_loggedIn) HandleArrived();
    std::size_t budget = kMaxFrame;
    std::uint8_t chunk[4096];
    while (m_socket >= 0 && m_failure == kOk && !m_closedByPeer && budget != 0) {
        const std::size_t want = std::min({sizeof chunk, budget, m_reader.Room()});
        if (want == 0) break;
        const ssize_t n = ::recv(m_socket, chunk, want, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            m_closedByPeer = true;
            if (m_loggedIn) HandleArrived();
            return;
        }
        m_reader.Append(chunk, static_cast<std::size_t>(n));
        budget -= static_cast<std::size_t>(n);
        if (m_loggedIn) HandleArrived();
    }
}

void CClient::HandleArrived() {
    Frame frame;
    int taken = 0;
    while (m_failure == kOk && (taken = m_reader.Take(frame)) > 0) Handle(frame);
    if (m_failure == kOk && taken < 0) Fail(kProtocolError);
    // A close counts once the frames that came before it have: a refusal says why.
    if (m_closedByPeer) Fail(Broken());
}

void CClient::Handle(const Frame& frame) {
    switch (frame.type) {
    case kHeaderTaken:
        if (!m_headerSent || m_headerTaken) {
            Fail(kProtocolError);
            break;
        }
        m_headerTaken = true;
        break;
    case kBusyFrame:
        if (!m_paused) Notify(kNotifyBusy);
        m_paused = true;
        break;
    case kReadyFrame:
        if (m_paused) Notify(kNotifyReady);
        m_paused = false;
        break;
    case kDataTaken:
        if (frame.payload.size() != 4) {
            Fail(kProtocolError);
            break;
        }
        m_dataTaken = static_cast<std::uint32_t>(frame.payload[0]) << 24 |
                      static_cast<std::uint32_t>(frame.payload[1]) << 16 |
                      static_cast<std::uint32_t>(frame.payload[2]) << 8 | frame.payload[3];
        break;
    case kRefuse:
        Fail(RefusalStatus(frame, Broken()));
        break;
    default:
        Fail(kProtocolError);
        break;
    }
}

void CClient::Fail(std::int32_t status) {
    if (m_failure != kOk || status == kOk) return;
    m_failure = status;
    if (m_loggedIn) Notify(kNotifyLost, status);
}

void CClient::Notify(Notification what, std::int32_t status) {
    if (m_window != nullptr && m_notify != nullptr) m_notify(m_window, what, status);
}

void CClient::Close() {
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    m_loggedIn = false;
    m_paused = false;
    m_headerSent = false;
    m_headerTaken = false;
    m_dataFrames = 0;
    m_dataTaken = 0;
    m_queue.clear();
    m_queueHead = 0;
    m_reader.Clear();
    m_closedByPeer = false;
    m_sent = 0;
}

} // namespace qdcon
