// The library's load and unload, as the loader runs them.
#include <dlfcn.h>

#include "Recorder.h"

namespace {

__attribute__((constructor)) void Load() {
    Dl_info info{};
    // The module's base address stands for its instance, as it does where the plug-in comes from.
    const auto instance =
        dladdr(reinterpret_cast<void*>(&Load), &info) ? static_cast<plat::HINSTANCE>(info.dli_fbase) : nullptr;
    micgrab::AttachRecorder(instance);
}

__attribute__((destructor)) void Unload() { micgrab::DetachRecorder(); }

} // namespace
