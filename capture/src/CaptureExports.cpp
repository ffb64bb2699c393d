// The nine exports of the capture plug-in.
#include <cstring>

#include "Recorder.h"

using micgrab::Recorder;
using micgrab::TheRecorder;

namespace {

constexpr plat::DWORD kNotifierStyle = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_THICKFRAME | plat::WS_MINIMIZEBOX;
constexpr int kNotifierSize = 100;

} // namespace

extern "C" {

plat::BOOL qdSetWaveFormat(const plat::WAVEFORMATEX* format) {
    Recorder& r = TheRecorder();
    if (r.started || format == nullptr) return plat::FALSE;
    // Header lengths and positions are divided by these.
    if (format->nBlockAlign == 0 || format->nAvgBytesPerSec == 0) return plat::FALSE;
    std::memcpy(&r.format, format, sizeof r.format);
    return plat::TRUE;
}

plat::BOOL qdStartRecording(plat::HWND owner, plat::UINT notifyMessage, plat::UINT bufferBytes) {
    Recorder& r = TheRecorder();
    if (r.started) return plat::TRUE;
    // A buffer must hold one whole sample frame.
    if (bufferBytes < r.format.nBlockAlign) return plat::FALSE;
    // The buffers of a recording that was stopped and never destroyed go before new ones are made.
    if (micgrab::HoldsMemory()) micgrab::FreeRecorder();
    // The search begins after the last slot returned: the first one handed out is slot 0, the first recorded.
    r.lastReturned = kRecorderSlots - 1;
    r.overrun = plat::FALSE;
    r.queueFailed = plat::FALSE;
    r.owner = owner;
    r.bufferBytes = bufferBytes;
    r.started = plat::TRUE;
    const plat::HWND window =
        plat::CreateWindowEx(0, micgrab::kNotifierClass, micgrab::kNotifierTitle, kNotifierStyle, 0, 0, kNotifierSize,
                             kNotifierSize, owner, nullptr, r.instance, nullptr);
    r.notifier = window;
    r.notifyMessage = notifyMessage;
    if (window == nullptr) {
        r.started = plat::FALSE;
        r.owner = nullptr;
        return plat::FALSE;
    }
    return plat::TRUE;
}

plat::BOOL qdGetRecordedData(RecorderSlot** slot) {
    const Recorder& r = TheRecorder();
    if (r.overrun || slot == nullptr) return plat::FALSE;
    *slot = micgrab::NextFilledBuffer();
    return plat::TRUE;
}

plat::LONG qdGetBusyBuffersRatio() { return micgrab::CountBusyBuffers(); }

void qdStopRecording() {
    Recorder& r = TheRecorder();
    if (!r.started) return;
    if (r.notifier) plat::DestroyWindow(r.notifier);
    r.notifier = nullptr;
    r.owner = nullptr;
    r.started = plat::FALSE;
}

void qdDestroyRecorder() {
    // The device gives every buffer back before its memory goes.
    qdStopRecording();
    micgrab::FreeRecorder();
}

} // extern "C"

plat::DWORD qdGetPosition() {
    const Recorder& r = TheRecorder();
    if (!r.deviceOpen) return 0;
    plat::MMTIME time{};
    time.wType = plat::TIME_MS;
    if (plat::waveInGetPosition(r.device, &time, sizeof time) != plat::MMSYSERR_NOERROR) return 0;
    if (time.wType == plat::TIME_MS) return time.u.ms;
    const plat::DWORD rate = r.workingFormat ? r.workingFormat->nAvgBytesPerSec : 0;
    if (time.wType == plat::TIME_BYTES && rate != 0) return time.u.cb / rate * 1000;
    return 0;
}

plat::LONG qdPauseRecording() {
    Recorder& r = TheRecorder();
    // The flag is the caller's alone: it turns over on every call, recording or not, and a start or a stop
    // leaves it as it is. The device, where one is open, is told.
    r.paused = r.paused ? plat::FALSE : plat::TRUE;
    if (r.deviceOpen) {
        if (r.paused) {
            plat::waveInStop(r.device);
        } else {
            plat::waveInStart(r.device);
        }
    }
    return r.paused ? 1 : 0;
}

plat::LONG WEP(plat::LONG) { return 1; }
