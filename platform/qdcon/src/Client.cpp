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

// The end of one call's time with the server, on the client's clock.
class CDeadline {
public:
    using Clock = ClientTuning::Clock;
    CDeadline(int ms, const std::function<Clock::time_point()>& now)
            : m_now(now), m_end(now() + std::chrono::milliseconds(ms)) {}
    // Milliseconds left, rounded up; 0 once the time is over.
    int Left() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_end - m_now()).count();
        return left > 0 ? static_cast<int>(left) : 0;
    }
    // Time spent on the client's own work does not count.
    void Extend(Clock::duration by) { m_end += by; }

private:
    const std::function<Clock::time_point()>& m_now;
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

std::int32_t CClient::Begin(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                            LoginAccount& account) {
    Close();
    m_window = window;
    m_failure = kOk;
    account.host = host ? host : "";
    account.port = port;
    account.streamName = streamName ? streamName : "";
    if (account.host.empty() || account.host.size() > kMaxHostName) return kUnknownHost;
    if (account.streamName.empty() || account.streamName.size() > kMaxStreamName) return kBadStreamName;
    return port == 0 || port > 65535 ? kConnectFailed : kOk;
}

std::int32_t CClient::Connect(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                              const char* password, std::int32_t bufferBytes) {
    LoginAccount account;
    const std::int32_t named = Begin(window, host, port, streamName, account);
    if (named != kOk) return named;
    CDeadline deadline(kConnectTimeMs, m_tuning.now);
    const std::int32_t status = Open(host, port, deadline);
    return status == kOk ? Start(account, password, bufferBytes, deadline) : status;
}

std::int32_t CClient::ConnectOver(int socket, plat::HWND window, const char* host, std::uint32_t port,
                                  const char* streamName, const char* password, std::int32_t bufferBytes) {
    LoginAccount account;
    const std::int32_t named = Begin(window, host, port, streamName, account);
    m_socket = socket;
    if (named != kOk || !SetNonBlocking(socket)) {
        Close();
        return named != kOk ? named : kInvalidSocket;
    }
    CDeadline deadline(kConnectTimeMs, m_tuning.now);
    return Start(account, password, bufferBytes, deadline);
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

std::int32_t CClient::Start(const LoginAccount& account, const char* password, std::int32_t bufferBytes,
                            CDeadline& deadline) {
    m_bufferBytes = bufferBytes > 0 ? static_cast<std::size_t>(bufferBytes) : 0;
    const std::int32_t status = Login(account, password, deadline);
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

std::int32_t CClient::Login(const LoginAccount& account, const char* password, CDeadline& deadline) {
    const std::vector<std::uint8_t> hello = EncodeHello(account);
    AppendFrame(m_queue, kHello, hello.data(), hello.size());
    Frame frame;
    std::int32_t status = AwaitFrame(frame, deadline);
    if (status != kOk) return status;
    if (frame.type == kRefuse) return RefusalStatus(frame, kConnectFailed);
    if (frame.type != kChallenge || frame.payload.size() != kChallengePayload) return kProtocolError;

    // However long a loaded machine takes for the key, the server has not kept the client waiting.
    LoginKey key;
    const auto started = m_tuning.now();
    const bool derived = m_tuning.derive(password, frame.payload.data(), account, m_tuning.keyCost, key);
    deadline.Extend(m_tuning.now() - started);
    if (!derived) return kLoginRefused;
    std::uint8_t answer[kAnswerBytes];
    ComputeAnswer(key, frame.payload.data() + kSaltBytes, account.streamName, answer);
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
        if (deadline.Left() == 0) return kNotResponding;
        Wait(deadline);
        Receive();
    }
}

void CClient::Wait(const CDeadline& deadline) {
    const bool canSend = Queued() != 0 && !Holding();
    WaitFor(m_socket, static_cast<short>(POLLIN | (canSend ? POLLOUT : 0)), deadline.Left());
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
    const CDeadline deadline(kAnswerTimeMs, m_tuning.now);
    for (;;) {
        Pump();
        if (m_failure != kOk) return m_failure;
        if (m_headerTaken) return kOk;
        if (deadline.Left() == 0) {
            Fail(kNotResponding);
            return m_failure;
        }
        Wait(deadline);
    }
}

std::int32_t CClient::Send(const void* data, std::int32_t length) {
    if (m_socket < 0 || !m_loggedIn) return m_failure != kOk ? m_failure : kInvalidSocket;
    Pump();
    if (m_failure != kOk) return m_failure;
    if (length <= 0 || data == nullptr) return kOk;
    // The block is taken, or the stream fails: never "send it again". A block that does not fit waits until
    // the server has taken enough, within the send time; one larger than the whole buffer goes when the
    // server has taken everything before it.
    const std::size_t frameBytes = kFrameHead + static_cast<std::size_t>(length);
    const CDeadline deadline(kSendTimeMs, m_tuning.now);
    while (m_untakenBytes != 0 && m_untakenBytes + frameBytes > m_bufferBytes) {
        if (deadline.Left() == 0) {
            Fail(kNotResponding);
            return m_failure;
        }
        Wait(deadline);
        Pump();
        if (m_failure != kOk) return m_failure;
    }
    AppendFrame(m_queue, kData, data, static_cast<std::size_t>(length));
    ++m_dataFrames;
    m_untaken.push_back(frameBytes);
    m_untakenBytes += frameBytes;
    Pump();
    if (m_failure != kOk) return m_failure;
    return Holding() ? kHeld : kOk;
}

std::int32_t CClient::GetInfo(ConnectionInfo& info) {
    if (m_socket < 0 && m_failure == kOk) return kInvalidSocket;
    if (m_socket >= 0) Pump();
    const std::int32_t status = m_failure != kOk ? m_failure : m_untakenBytes != 0 ? kSending : kOk;
    StoreLe32(info.bytes + kInfoStatusOffset, static_cast<std::uint32_t>(status));
    StoreLe32(info.bytes + kInfoSentOffset, m_sent);
    StoreLe32(info.bytes + kInfoQueuedOffset, static_cast<std::uint32_t>(m_untakenBytes));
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
    const CDeadline deadline(kCloseTimeMs, m_tuning.now);
    while (m_socket >= 0 && m_failure == kOk && Queued() != 0) {
        Flush(true);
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

void CClient::Flush(bool closing) {
    if (Holding() && !closing) return;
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
        TakeData(static_cast<std::uint32_t>(frame.payload[0]) << 24 |
                 static_cast<std::uint32_t>(frame.payload[1]) << 16 |
                 static_cast<std::uint32_t>(frame.payload[2]) << 8 | frame.payload[3]);
        break;
    case kRefuse:
        Fail(RefusalStatus(frame, Broken()));
        break;
    default:
        Fail(kProtocolError);
        break;
    }
}

void CClient::TakeData(std::uint32_t taken) {
    // The count only grows, and never past what was sent.
    if (taken < m_dataTaken || taken > m_dataFrames) {
        Fail(kProtocolError);
        return;
    }
    for (; m_dataTaken != taken; ++m_dataTaken) {
        m_untakenBytes -= m_untaken.front();
        m_untaken.pop_front();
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
    m_untaken.clear();
    m_untakenBytes = 0;
    m_queue.clear();
    m_queueHead = 0;
    m_reader.Clear();
    m_closedByPeer = false;
    m_sent = 0;
}

} // namespace qdcon
