// Arbitrary bytes and masks into the plug-in's Decode: the first byte picks a restart and the call
// sizes, then each call takes a 32-bit mask and up to 32 frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qdcodec/CodecInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const DecoderFormat format = {8000, 16, 1, 0};
    if (data[0] & 0x80) InitDecoder(&format);
    static bool started = InitDecoder(&format) == 0;
    (void)started;
    const size_t framesPerCall = 1 + (data[0] & 0x1F) + ((data[0] & 0x40) ? 8 : 0); // up to 40: beyond 32 too
    size_t pos = 1;
    std::vector<int16_t> out;
    while (pos + 4 <= size) {
        uint32_t mask;
        std::memcpy(&mask, data + pos, 4);
        pos += 4;
        const size_t bytes = std::min(size - pos, framesPerCall * 20 + (mask & 0x13)); // odd tails too
        const size_t frames = bytes / 20;
        out.assign((std::min<size_t>(frames, 32) + 3) * 160, 0);
        uint16_t outBytes = 0;
        Decode(data + pos, static_cast<uint32_t>(bytes), out.data(), &outBytes, mask);
        if (outBytes / 2 > out.size()) __builtin_trap();
        pos += bytes;
        if (bytes == 0) break;
    }
    return 0;
}
