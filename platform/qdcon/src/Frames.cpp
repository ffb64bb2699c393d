/*
 * Builds and parses the wire's frames, each a type byte, a 32-bit big-endian payload length, then
 * the payload. AppendFrame writes frames to an outgoing vector. CFrameReader gathers received
 * bytes up to its room and hands out whole frames one at a time. The hello and status payloads are
 * encoded and decoded here too.
 */
#include <algorithm>
#include <cstring>

#include "qdcon/QDCon.h"
#include "qdcon/Wire.h"

namespace qdcon {

namespace {

// Reads four bytes, most significant first: 00 00 01 02 gives 258.
std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void AppendBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

} // namespace

void AppendFrame(std::vector<std::uint8_t>& out, FrameType type, const void* payload, std::size_t length) {
    out.push_back(type);
    AppendBe32(out, static_cast<std::uint32_t>(length));
    const auto* p = static_cast<const std::uint8_t*>(payload);
    if (length != 0) out.insert(out.end(), p, p + length);
}

// Returns how many of the offered bytes fit within Room(); the caller keeps the rest for a later
// call, after frames have been taken.
std::size_t CFrameReader::Append(const std::uint8_t* bytes, std::size_t length) {
    // The taken frames' bytes go once, before new ones come.
    if (m_head != 0) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    const std::size_t n = std::min(length, Room());
    if (n != 0) m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return n;
}

// Returns 1 when a whole frame is taken and 0 while its bytes are incomplete. Returns -1 when the
// stated length exceeds kMaxPayload, checked before waiting, so such a length is refused at once.
int CFrameReader::Take(Frame& frame) {
    if (Pending() < kFrameHead) return 0;
    const std::uint8_t* head = m_bytes.data() + m_head;
    const std::uint32_t length = LoadBe32(head + 1);
    if (length > kMaxPayload) return -1;
    if (Pending() - kFrameHead < length) return 0;
    frame.type = static_cast<FrameType>(head[0]);
    frame.payload.assign(head + kFrameHead, head + kFrameHead + length);
    m_head += kFrameHead + length;
    // Once every byte has been taken, emptying here spares the next Append its erase.
    if (m_head == m_bytes.size()) Clear();
    return 1;
}

void CFrameReader::Clear() {
    m_bytes.clear();
    m_head = 0;
}

std::vector<std::uint8_t> EncodeHello(const LoginAccount& account) {
    // The version, the host's length in one byte, the host, the port in two big-endian bytes, then
    // the stream name to the payload's end.
    std::vector<std::uint8_t> out{kProtocolVersion, static_cast<std::uint8_t>(account.host.size())};
    out.insert(out.end(), account.host.begin(), account.host.end());
    out.push_back(static_cast<std::uint8_t>(account.port >> 8));
    out.push_back(static_cast<std::uint8_t>(account.port));
    out.insert(out.end(), account.streamName.begin(), account.streamName.end());
    return out;
}

bool DecodeHello(const std::vector<std::uint8_t>& payload, LoginAccount& account) {
    if (payload.size() < 2 || payload[0] != kProtocolVersion) return false;
    // A host "ab" ends at 4, so at least 6 bytes are needed: the port in bytes 4 and 5, and after
    // them the stream name, which may be empty.
    const std::size_t hostEnd = 2 + std::size_t{payload[1]};
    if (payload.size() < hostEnd + 2) return false;
    account.host.assign(payload.begin() + 2, payload.begin() + static_cast<std::ptrdiff_t>(hostEnd));
    account.port = static_cast<std::uint32_t>(payload[hostEnd]) << 8 | payload[hostEnd + 1];
    account.streamName.assign(payload.begin() + static_cast<std::ptrdiff_t>(hostEnd + 2), payload.end());
    return true;
}

std::vector<std::uint8_t> EncodeStatus(std::int32_t status) {
    std::vector<std::uint8_t> out;
    AppendBe32(out, static_cast<std::uint32_t>(status));
    return out;
}

std::int32_t DecodeStatus(const std::vector<std::uint8_t>& payload) {
    // Any payload not exactly four bytes long reads as kProtocolError.
    return payload.size() == 4 ? static_cast<std::int32_t>(LoadBe32(payload.data())) : kProtocolError;
}

} // namespace qdcon
