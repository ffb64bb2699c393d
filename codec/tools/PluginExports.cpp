#include "PluginExports.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "plat/exports.h"
#include "qdbase/RegularFile.h"

namespace qdcodec {

PluginExports::~PluginExports() {
    if (handle) dlclose(handle);
}

bool PluginExports::Load(const std::string& path, std::string& error) {
    // The loader opens whatever it is given: a FIFO would keep it waiting for a writer.
    if (!qdbase::IsRegularFile(path.c_str())) {
        error = errno == EISDIR || errno == EINVAL ? "not a regular file" : std::strerror(errno);
        return false;
    }
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = dlerror();
        return false;
    }
    // All seven: the callers of this loader call the Free functions unchecked.
    const auto table = Table();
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
