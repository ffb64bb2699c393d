#include <cstring>

#include "qdcon/QDCon.h"
#include "qdcon/Wire.h"

namespace qdcon {

namespace {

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

int TakeFrame(std::vector<std::uint8_t>& buffer, Frame& frame) {
    if (buffer.size() < kFrameHead) return 0;
    const std::uint32_t length = LoadBe32(buffer.data() + 1);
    if (length > kMaxPayload) return -1;
    if (buffer.size() - kFrameHead < length) return 0;
    frame.type = static_cast<FrameType>(buffer[0]);
    frame.payload.assign(buffer.begin() + kFrameHead,
                         buffer.begin() + static_cast<std::ptrdiff_t>(kFrameHead + length));
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(kFrameHead + length));
    return 1;
}

std::vector<std::uint8_t> EncodeStatus(std::int32_t status) {
    std::vector<std::uint8_t> out;
    AppendBe32(out, static_cast<std::uint32_t>(status));
    return out;
}

std::int32_t DecodeStatus(const std::vector<std::uint8_t>& payload) {
    return payload.size() == 4 ? static_cast<std::int32_t>(LoadBe32(payload.data())) : kProtocolError;
}

} // namespace qdcon
