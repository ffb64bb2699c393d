// The codec plug-in loaded by path, with its seven exports bound by name.
#pragma once

#include <string>

#include "qdcodec/CodecInterface.h"

namespace qdcodec {

struct PluginExports {
    PluginExports() = default;
    PluginExports(const PluginExports&) = delete;
    PluginExports& operator=(const PluginExports&) = delete;
    ~PluginExports();

    // False with the reason in error when the library or one of its exports is missing.
    bool Load(const std::string& path, std::string& error);

    void* handle = nullptr;
    Compression_NameFn* compressionName = nullptr;
    InitEncoderFn* initEncoder = nullptr;
    EncodeFn* encode = nullptr;
    FreeEncoderFn* freeEncoder = nullptr;
    InitDecoderFn* initDecoder = nullptr;
    DecodeFn* decode = nullptr;
    FreeDecoderFn* freeDecoder = nullptr;
};

} // namespace qdcodec
