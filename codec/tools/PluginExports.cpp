#include "PluginExports.h"

#include <dlfcn.h>

#include "plat/exports.h"

namespace qdcodec {

PluginExports::~PluginExports() {
    if (handle) dlclose(handle);
}

bool PluginExports::Load(const std::string& path, std::string& error) {
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = dlerror();
        return false;
    }
    const plat::Export table[] = {
        plat::ExportSlot("Compression_Name", compressionName),
        plat::ExportSlot("InitEncoder", initEncoder),
        plat::ExportSlot("Encode", encode),
        plat::ExportSlot("FreeEncoder", freeEncoder),
        plat::ExportSlot("InitDecoder", initDecoder),
        plat::ExportSlot("Decode", decode),
        plat::ExportSlot("FreeDecoder", freeDecoder),
    };
    const char* missing = nullptr;
    if (!plat::BindExports(
            table, [this](const char* name) { return reinterpret_cast<plat::ExportProc>(dlsym(handle, name)); },
            &missing)) {
        error = path + " lacks " + missing;
        return false;
    }
    return true;
}

} // namespace qdcodec
