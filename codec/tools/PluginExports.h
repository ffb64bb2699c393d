// The codec plug-in loaded by path, with its seven exports bound by name.
#pragma once

#include <string>

#include "qdcodec/CodecExports.h"

namespace qdcodec {

struct PluginExports : CodecExports {
    PluginExports() = default;
    PluginExports(const PluginExports&) = delete;
    PluginExports& operator=(const PluginExports&) = delete;
    ~PluginExports();

    // False with the reason in error when the library or one of its exports is missing.
    bool Load(const std::string& path, std::string& error);

    void* handle = nullptr;
};

} // namespace qdcodec
