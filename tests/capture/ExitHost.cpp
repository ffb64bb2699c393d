// A program that ends with the capture plug-in still loaded, as a host may: it loads the plug-in, records
// a buffer on the fake device, then ends the way its second argument names:
//   recording       returns from main while recording, the plug-in loaded
//   stopped         the same after a stop, with the recorder's buffers still held
//   exit            calls exit() from the event loop while recording, its application still there
//   unload-at-exit  returns while recording and unloads the plug-in from an exit handler that runs after
//                   the platform's own teardown, then checks that the recording was closed
// Exit status 0 when everything went as described; what went wrong is one line on standard error.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "micgrab/CaptureInterface.h"
#include "plat/fake_wave.h"
#include "plat/global_memory.h"
#include "plat/message_queue.h"
#include "plat/module.h"
#include "plat/window.h"

namespace {

constexpr plat::UINT kNotice = plat::WM_USER + 5;
int g_notices = 0;
plat::HMODULE g_plugin = nullptr;

plat::LRESULT OwnerProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == kNotice) ++g_notices;
    return plat::DefWindowProc(window, message, wParam, lParam);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "capture_exit_host: %s\n", what);
    _exit(1);
}

void UnloadAtExit() {
    if (!plat::FreeLibrary(g_plugin)) Fail("the plug-in did not unload");
    if (plat::FakeWave().OpenDevices() != 0) Fail("the unload left the device open");
    if (plat::GlobalBlocksHeld() != 0) Fail("the unload left buffers allocated");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: capture_exit_host <micgrab.so> recording|stopped|exit|unload-at-exit");
    const char* how = argv[2];
    // Registered before anything of the platform or Qt exists, so that it runs after their teardown.
    if (std::strcmp(how, "unload-at-exit") == 0) std::atexit(UnloadAtExit);

    QCoreApplication app(argc, argv);
    plat::SelectWaveBackend(plat::WaveBackendKind::Fake);
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "CaptureExitHost";
    plat::RegisterClass(&wc);
    const plat::HWND owner =
        plat::CreateWindow("CaptureExitHost", "host", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);

    g_plugin = plat::LoadLibraryA(argv[1]);
    if (g_plugin == nullptr) Fail("the plug-in did not load");
    CaptureEntryPoints entries;
    const char* missing = nullptr;
    if (!plat::BindExports(g_plugin, entries.Table(), &missing)) Fail(missing);
    if (!entries.startRecording(owner, kNotice, 8000)) Fail("the recording did not start");
    plat::FakeWave().Record(1);
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&msg);
    if (g_notices != 1) Fail("no buffer was recorded");

    if (std::strcmp(how, "stopped") == 0) entries.stopRecording();
    if (std::strcmp(how, "exit") == 0) {
        QTimer::singleShot(0, [] { std::exit(0); });
        QCoreApplication::exec();
        Fail("exit() returned");
    }
    return 0;
}
