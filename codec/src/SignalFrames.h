// A whole signal coded frame after frame, the last frame filled up with zeros: the one way the
// trainer, the driver and the tests cut a signal into frames.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qdcodec {

// read(block, size) puts up to size samples at the block's start and gives their count, 0 at the end;
// encode(block, frame) codes one frame; write(frame) takes it, false to stop. False when a write failed.
template <class Read, class Encode, class Write>
bool EncodeFrames(size_t samplesPerFrame, size_t frameBytes, Read&& read, Encode&& encode, Write&& write) {
    std::vector<int16_t> block(samplesPerFrame);
    std::vector<uint8_t> frame(frameBytes);
    for (size_t n; (n = read(block.data(), block.size())) > 0;) {
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), int16_t{0});
        encode(block.data(), frame.data());
        if (!write(frame.data())) return false;
    }
    return true;
}

// A read over a signal held in memory, for EncodeFrames.
inline auto ReadFrom(const std::vector<int16_t>& samples) {
    return [&samples, at = size_t{0}](int16_t* block, size_t size) mutable {
        const size_t n = std::min(size, samples.size() - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, block);
        at += n;
        return n;
    };
}

} // namespace qdcodec
