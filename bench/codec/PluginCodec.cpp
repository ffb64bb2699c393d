#include "PluginCodec.h"

namespace qdbench {

bool PluginCodec::Load(const std::string& path, std::string& error) {
    if (!plugin_.Load(path, error)) return false;
    int32_t flavor = 0;
    char name[260] = {};
    plugin_.compressionName(&flavor, name);
    name_ = name;
    return true;
}

bool PluginCodec::BeginEncode(int inputRate) {
    return plugin_.initEncoder(inputRate, 16, &samplesPerFrame_, &bytesPerFrame_) == 0;
}

void PluginCodec::BeginDecode() {
    const DecoderFormat format = {8000, 16, 1, 0};
    plugin_.initDecoder(&format);
}

int PluginCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) {
    // Bits above the block stay clear, so lost frames at its end carry over to the next call.
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i) {
        if (!lost[i]) mask |= 1u << i;
    }
    uint16_t outBytes = 0;
    plugin_.decode(frames, static_cast<uint32_t>(count * bytesPerFrame_), out, &outBytes, mask);
    return outBytes / 2;
}

} // namespace qdbench
