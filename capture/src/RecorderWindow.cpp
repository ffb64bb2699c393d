// The hidden notifier window: its class, registered when the library loads; its creation, which runs the
// start steps; its destruction, which resets and closes the device; and the device's completions.
#include <type_traits>

#include "Recorder.h"
#include "plat/message_box.h"

namespace micgrab {
namespace {

constexpr plat::LRESULT kCreationFailed = -1;

bool RunStartSteps(plat::HWND window) {
    if (AllocWaveFormat(window) < 0) return false;
    if (plat::waveInGetNumDevs() < 1) {
        ShowError(window, "No wave audio recording devices found.");
        return false;
    }
    return AllocWaveHeaders(window) >= 0 && AllocWaveBuffers(window) >= 0 && OpenAndStartWaveIn(window) >= 0;
}

} // namespace

// Nothing to destroy at exit: the loader may unload the library after every exit handler has run.
static_assert(std::is_trivially_destructible_v<Recorder>);

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

void ShowError(plat::HWND window, const char* text) { plat::MessageBox(window, text, kBoxCaption, plat::MB_OK); }

void AttachRecorder(plat::HINSTANCE instance) {
    Recorder& r = TheRecorder();
    if (r.classRegistered) return;
    plat::WNDCLASS wc{};
    wc.style = plat::CS_HREDRAW;
    wc.lpfnWndProc = RecorderWndProc;
    wc.hInstance = instance;
    wc.hCursor = plat::LoadCursor(nullptr, plat::IDC_ARROW);
    wc.lpszClassName = kNotifierClass;
    // A class that did not register shows up as a failed start.
    plat::RegisterClass(&wc);
    r.instance = instance;
    r.format = plat::WAVEFORMATEX{plat::WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    r.classRegistered = plat::TRUE;
}

void DetachRecorder() {
    Recorder& r = TheRecorder();
    qdDestroyRecorder();
    if (r.classRegistered) plat::UnregisterClass(kNotifierClass, r.instance);
    r.classRegistered = plat::FALSE;
}

plat::LRESULT RecorderWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    Recorder& r = TheRecorder();
    switch (message) {
    case plat::WM_CREATE:
        if (RunStartSteps(window)) return 0;
        FreeRecorder();
        return kCreationFailed;
    case plat::WM_DESTROY:
        ResetWaveIn();
        // Destroyed with its owner or by a stop: no notice goes out from here on.
        if (r.notifier == window) r.notifier = nullptr;
        r.owner = nullptr;
        return 0;
    case plat::MM_WIM_DATA:
        BufferReturned(reinterpret_cast<plat::WAVEHDR*>(lParam));
        return 0;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace micgrab
