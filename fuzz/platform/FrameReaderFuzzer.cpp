// Arbitrary bytes from a peer, fed to the frame reader in pieces whose sizes the first byte picks: the frames
// that come out, and where a bad frame stops them, are those of a plain walk over the bytes at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "qdcon/Wire.h"

namespace {

// The frames that one walk produced, and whether a frame whose length is too large stopped it.
struct Walk {
    std::vector<qdcon::Frame> frames;
    bool bad = false;
};

// Big-endian: bytes 00 00 01 02 give 258.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

Walk WalkAtOnce(const std::uint8_t* data, std::size_t size) {
    Walk walk;
    std::size_t at = 0;
    // A frame is its type byte, then a big-endian length at offset 1, within a head of kFrameHead
    // bytes; fewer bytes than a head end the walk quietly.
    while (size - at >= qdcon::kFrameHead) {
        const std::uint32_t length = Be32(data + at + 1);
        // A length that is too large is bad even before its payload has arrived.
        if (length > qdcon::kMaxPayload) {
            walk.bad = true;
            break;
        }
        if (size - at - qdcon::kFrameHead < length) break;
        const std::uint8_t* payload = data + at + qdcon::kFrameHead;
        walk.frames.push_back({static_cast<qdcon::FrameType>(data[at]), {payload, payload + length}});
        at += qdcon::kFrameHead + length;
    }
    return walk;
}

Walk WalkInPieces(const std::uint8_t* data, std::size_t size, unsigned pattern) {
    Walk walk;
    qdcon::CFrameReader reader;
    std::size_t at = 0;
    for (unsigned step = 0; at < size && !walk.bad; ++step) {
        // Piece sizes run from 1 to 94: pattern 0x2A gives 1 + 10 × 1 = 11 at step 0 and 1 + 21 ×
        // 2 = 43 at step 1.
        const std::size_t piece = 1 + ((pattern >> (step % 8)) & 0x1F) * ((step % 3) + 1);
        const std::size_t offered = std::min(piece, size - at);
        const std::size_t room = reader.Room();
        const std::size_t taken = reader.Append(data + at, offered);
        // Append must take as much as fits, and the reader must never hold more than one frame's
        // bytes.
        if (taken != std::min(offered, room) || reader.Pending() > qdcon::kMaxFrame) std::abort();
        at += taken;
        qdcon::Frame frame;
        // Take gives 1 for each whole frame and a negative value for a bad one, which ends the
        // walk.
        int result;
        while ((result = reader.Take(frame)) == 1) walk.frames.push_back(frame);
        walk.bad = result < 0;
    }
    return walk;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte only picks the piece sizes; both walks see the rest.
    const Walk once = WalkAtOnce(data + 1, size - 1);
    const Walk pieces = WalkInPieces(data + 1, size - 1, data[0]);
    if (once.bad != pieces.bad || once.frames.size() != pieces.frames.size()) std::abort();
    for (std::size_t i = 0; i < once.frames.size(); ++i) {
        if (once.frames[i].type != pieces.frames[i].type || once.frames[i].payload != pieces.frames[i].payload)
            std::abort();
    }
    return 0;
}
