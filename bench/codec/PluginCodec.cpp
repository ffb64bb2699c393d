#include "PluginCodec.h"

#include <dlfcn.h>

#include <type_traits>

namespace qdbench {

PluginCodec::~PluginCodec()
{
    if (handle_) dlclose(handle_);
}

bool PluginCodec::Load(const std::string& path, std::string& error)
{
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error = dlerror();
        return false;
    }
    bool ok = true;
    auto bind = [&](auto*& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle_, name));
        if (!fn) {
            error = path + " lacks " + name;
            ok = false;
        }
    };
    bind(compressionName_, "Compression_Name");
    bind(initEncoder_, "InitEncoder");
    bind(encode_, "Encode");
    bind(freeEncoder_, "FreeEncoder");
    bind(initDecoder_, "InitDecoder");
    bind(decode_, "Decode");
    bind(freeDecoder_, "FreeDecoder");
    if (!ok) return false;
    int32_t flavor = 0;
    char name[260] = {};
    compressionName_(&flavor, name);
    name_ = name;
    return true;
}

bool PluginCodec::BeginEncode(int inputRate)
{
    return initEncoder_(inputRate, 16, &samplesPerFrame_, &bytesPerFrame_) == 0;
}

void PluginCodec::BeginDecode()
{
    const DecoderFormat format = {8000, 16, 1, 0};
    initDecoder_(&format);
}

int PluginCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out)
{
    // Bits above the block stay clear, so lost frames at its end carry over to the next call.
    uint32_t mask = 0;
    for (int i = 0; i < count; ++i) {
        if (!lost[i]) mask |= 1u << i;
    }
    uint16_t outBytes = 0;
    decode_(frames, static_cast<uint32_t>(count * bytesPerFrame_), out, &outBytes, mask);
    return outBytes / 2;
}

}  // namespace qdbench
