// What goes over the connection: frames of a type byte, a 32-bit big-endian payload length and the payload,
// and the login's keyed answer. Shared by the library and the loopback server of the tests.
//
// The client opens with kHello (protocol version, the host and port it dialled, the stream name); the server
// answers kChallenge (its salt for the stream, then random bytes); the client proves it knows the password
// with kAnswer, a keyed hash of the challenge and the stream name under a key derived from the password, the
// server's salt and the account as the client names it (host, port, stream); the server says kWelcome or
// kRefuse (status). Then kHeader (the 18-byte block, then the header bytes) answered by kHeaderTaken, kData
// frames in order, each answered by kDataTaken (the number of data frames taken so far, 32-bit big-endian),
// and kBye. At any time the server may send kBusy and kReady (pause and resume: the client holds its data
// meanwhile) or kRefuse (the stream ends). Data counts as sent once the server has taken it, so a refusal
// that comes after the last frame left still ends the stream as refused. Nothing but the login is
// protected: the audio travels as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qdcon {

enum FrameType : std::uint8_t {
    kHello = 'H',
    kAnswer = 'A',
    kHeader = 'S',
    kData = 'D',
    kBye = 'Q',
    kChallenge = 'C',
    kWelcome = 'W',
    kHeaderTaken = 'K',
    kDataTaken = 'T',
    kBusyFrame = 'B',
    kReadyFrame = 'G',
    kRefuse = 'R',
};

inline constexpr std::uint8_t kProtocolVersion = 3;
inline constexpr std::size_t kFrameHead = 5;
// A frame longer than this is a protocol error.
inline constexpr std::uint32_t kMaxPayload = 1u << 20;
inline constexpr std::size_t kMaxFrame = kFrameHead + kMaxPayload;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kChallengeBytes = 32;
// A challenge frame's payload: the salt, then the challenge.
inline constexpr std::size_t kChallengePayload = kSaltBytes + kChallengeBytes;
inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kAnswerBytes = 32;
inline constexpr std::size_t kMaxStreamName = 255;
inline constexpr std::size_t kMaxHostName = 255;

struct Frame {
    FrameType type;
    std::vector<std::uint8_t> payload;
};

// Appends one frame to out.
void AppendFrame(std::vector<std::uint8_t>& out, FrameType type, const void* payload, std::size_t length);

// Received bytes and the whole frames in them, taken by offset: taking n frames costs their bytes, not n moves
// of the rest. It holds at most one largest frame of bytes not yet taken.
class CFrameReader {
public:
    // Bytes that Append takes now.
    std::size_t Room() const { return kMaxFrame - Pending(); }
    std::size_t Pending() const { return m_bytes.size() - m_head; }
    // Appends at most Room() bytes; the rest is left to the caller.
    std::size_t Append(const std::uint8_t* bytes, std::size_t length);
    // The next whole frame. 1: a frame; 0: more bytes needed; -1: a bad frame.
    int Take(Frame& frame);
    void Clear();

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_head = 0;
};

std::vector<std::uint8_t> EncodeStatus(std::int32_t status);
// The status of a kRefuse payload; kProtocolError when it is not four bytes.
std::int32_t DecodeStatus(const std::vector<std::uint8_t>& payload);

// What deriving the login key costs (Argon2id): the same for the client and the server, so that a guessed
// password costs what a login costs. Only the fuzz target makes it cheaper.
struct KeyCost {
    unsigned long long operations;
    std::size_t memoryBytes;
};
KeyCost InteractiveKeyCost();

// The account a login is for, as the client names it: the server it dialled and the stream.
struct LoginAccount {
    std::string host;
    std::uint32_t port = 0;
    std::string streamName;
    bool operator==(const LoginAccount&) const = default;
};
// A hello's payload: the protocol version, the host (length byte, bytes), the port (16 bits, big-endian) and
// the stream name. Encoding needs a host and a stream name of at most 255 bytes and a 16-bit port.
std::vector<std::uint8_t> EncodeHello(const LoginAccount& account);
// False when the payload is not a hello of this protocol.
bool DecodeHello(const std::vector<std::uint8_t>& payload, LoginAccount& account);

// The login key of a password, wiped when it goes.
struct LoginKey {
    std::uint8_t bytes[kKeyBytes] = {};
    LoginKey() = default;
    LoginKey(const LoginKey&) = default;
    LoginKey& operator=(const LoginKey&) = default;
    ~LoginKey();
};
// The key of a password under the server's salt for the account. The salt the derivation uses is a hash of
// the server's salt and the account (the host compared without regard to ASCII case): a server that sends
// every client the same salt still makes one derivation serve one account only. False when the key cannot
// be derived (no memory for it).
bool DeriveKey(const char* password, const std::uint8_t* serverSalt, const LoginAccount& account, const KeyCost& cost,
               LoginKey& key);
// The answer to a challenge under the login key.
void ComputeAnswer(const LoginKey& key, const std::uint8_t* challenge, const std::string& streamName,
                   std::uint8_t (&answer)[kAnswerBytes]);
// The server's check, in constant time.
bool CheckAnswer(const LoginKey& key, const std::uint8_t* challenge, const std::string& streamName,
                 const std::uint8_t* answer, std::size_t length);
// Random bytes for a salt or a challenge.
void RandomBytes(std::uint8_t* bytes, std::size_t length);

} // namespace qdcon
