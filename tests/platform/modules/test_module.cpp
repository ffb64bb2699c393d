// Loaded by the module tests by its ".dll" name.
#include "plat/window.h"

extern "C" __attribute__((visibility("default"))) int Compression_Name(char* name, int size) {
    const char text[] = "Test module";
    int i = 0;
    for (; i + 1 < size && text[i]; ++i) name[i] = text[i];
    if (size > 0) name[i] = '\0';
    return 7;
}

namespace {
plat::LRESULT ModuleWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == plat::WM_USER) return 42;
    return plat::DefWindowProc(window, message, wParam, lParam);
}
} // namespace

// Registers a class whose procedure is this module's code, as a plug-in does when it is loaded.
extern "C" __attribute__((visibility("default"))) plat::ATOM RegisterModuleClass() {
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = ModuleWndProc;
    wc.lpszClassName = "TestModuleClass";
    return plat::RegisterClass(&wc);
}
