// What goes over the connection: frames of a type byte, a 32-bit big-endian payload length and the payload,
// and the login's keyed answer. Shared by the library and the loopback server of the tests.
//
// The client opens with kHello (protocol version, stream name); the server answers kChallenge (random
// bytes); the client proves it knows the password with kAnswer, a keyed hash of the challenge and the stream
// name under a key derived from the password; the server says kWelcome or kRefuse (status). Then kHeader
// (the 18-byte block, then the header bytes) answered by kHeaderTaken, kData frames in order, each answered
// by kDataTaken (the number of data frames taken so far, 32-bit big-endian), and kBye. At any time the server
// may send kBusy and kReady (pause and resume) or kRefuse (the stream ends). Data counts as sent once the
// server has taken it, so a refusal that comes after the last frame left still ends the stream as refused.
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

inline constexpr std::uint8_t kProtocolVersion = 1;
inline constexpr std::size_t kFrameHead = 5;
// A frame longer than this is a protocol error.
inline constexpr std::uint32_t kMaxPayload = 1u << 20;
inline constexpr std::size_t kChallengeBytes = 32;
inline constexpr std::size_t kAnswerBytes = 32;
inline constexpr std::size_t kMaxStreamName = 255;

struct Frame {
    FrameType type;
    std::vector<std::uint8_t> payload;
};

// Appends one frame to out.
void AppendFrame(std::vector<std::uint8_t>& out, FrameType type, const void* payload, std::size_t length);
// Takes the first whole frame off the front of buffer. 1: a frame; 0: more bytes needed; -1: a bad frame.
int TakeFrame(std::vector<std::uint8_t>& buffer, Frame& frame);

std::vector<std::uint8_t> EncodeStatus(std::int32_t status);
// The status of a kRefuse payload; kProtocolError when it is not four bytes.
std::int32_t DecodeStatus(const std::vector<std::uint8_t>& payload);

// The answer to a challenge; the password is used for the key only and never leaves this function.
// False when the crypto library cannot start.
bool ComputeAnswer(const char* password, const std::uint8_t* challenge, const std::string& streamName,
                   std::uint8_t (&answer)[kAnswerBytes]);
// The server's check, in constant time.
bool CheckAnswer(const char* password, const std::uint8_t* challenge, const std::string& streamName,
                 const std::uint8_t* answer, std::size_t length);
void RandomChallenge(std::uint8_t (&challenge)[kChallengeBytes]);

} // namespace qdcon
