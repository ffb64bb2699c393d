// A host of nothing but the loader: it loads the capture plug-in by path, which brings the platform layer
// in with it, so that the layer's own teardown runs among the exit handlers, before the loader unloads the
// plug-in. It starts a recording on the fake device and ends with the plug-in loaded, the way its second
// argument names: "return" from main, or "exit" from a function below it.
// Exit status 0 when the recording started; a crash at the end is the fault this host looks for.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "micgrab/CaptureInterface.h"
#include "plat/window.h"

namespace {

constexpr plat::UINT kNotice = plat::WM_USER + 5;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "capture_bare_host: %s\n", what);
    std::_Exit(1);
}

[[noreturn]] void ExitFromBelowMain() { std::exit(0); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: capture_bare_host <micgrab.so> return|exit");
    ::setenv("QD_AUDIO", "fake", 1);
    void* plugin = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) Fail(::dlerror());
    CaptureEntryPoints entries;
    const char* missing = nullptr;
    if (!plat::BindExports(
            entries.Table(),
            [plugin](const char* name) { return reinterpret_cast<plat::ExportProc>(::dlsym(plugin, name)); },
            &missing)) {
        Fail(missing);
    }
    if (!entries.startRecording(nullptr, kNotice, 8000)) Fail("the recording did not start");
    if (std::strcmp(argv[2], "exit") == 0) ExitFromBelowMain();
    return 0;
}
