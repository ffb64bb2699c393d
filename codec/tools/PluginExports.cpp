#include "PluginExports.h"

#include <dlfcn.h>

#include <type_traits>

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
    bool ok = true;
    auto bind = [&](auto*& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
        if (!fn && ok) {
            error = path + " lacks " + name;
            ok = false;
        }
    };
    bind(compressionName, "Compression_Name");
    bind(initEncoder, "InitEncoder");
    bind(encode, "Encode");
    bind(freeEncoder, "FreeEncoder");
    bind(initDecoder, "InitDecoder");
    bind(decode, "Decode");
    bind(freeDecoder, "FreeDecoder");
    return ok;
}

} // namespace qdcodec
