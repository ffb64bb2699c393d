/*
 * Implements the waveOut and waveIn calls over a selectable backend. Open builds a WaveDevice,
 * lets the backend veto and configure it, and files it in a global map under a made-up handle.
 * Later calls find the handle by direction, let the backend's Intercept return its own result
 * first, then update header flags and the device queue and drive the device's engine. Completion
 * pops the queue head, marks it done, and posts a window message when window callbacks were asked
 * for.
 */
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "plat/message_queue.h"
#include "wave_device.h"

namespace plat {
namespace detail {
namespace {

// Never destroyed: a device left open at exit must not outlive Qt in a static destructor.
std::map<void*, std::unique_ptr<WaveDevice>>& g_devices = *new std::map<void*, std::unique_ptr<WaveDevice>>;
// Bumped by 4 before each use, so the first handle is 0x5004 and values only grow.
std::uintptr_t g_nextHandle = 0x5000;
// Default defers the choice to CurrentBackend on every call.
WaveBackendKind g_selected = WaveBackendKind::Default;

// With no explicit choice, QD_AUDIO=fake picks the fake backend and anything else, unset included,
// picks ALSA. The variable is read on each call.
WaveBackend& CurrentBackend() {
    WaveBackendKind kind = g_selected;
    if (kind == WaveBackendKind::Default) {
        const char* env = std::getenv("QD_AUDIO");
        kind = env && std::strcmp(env, "fake") == 0 ? WaveBackendKind::Fake : WaveBackendKind::Alsa;
    }
    return kind == WaveBackendKind::Fake ? FakeBackend() : AlsaBackend();
}

// A handle of the other direction counts as unknown, so an input handle passed to a waveOut call
// gives MMSYSERR_INVALHANDLE.
WaveDevice* Find(void* handle, bool input) {
    auto it = g_devices.find(handle);
    if (it == g_devices.end() || it->second->input != input) return nullptr;
    return it->second.get();
}

MMRESULT Open(bool input, void** handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD flags) {
    // Only no callback or a window callback is accepted.
    const DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
    // A format query needs no handle and never registers a device.
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    if (!format || (!query && !handle)) return MMSYSERR_INVALPARAM;
    WaveBackend& backend = CurrentBackend();
    auto device = std::make_unique<WaveDevice>();
    device->input = input;
    device->format = *format;
    device->callback = callback;
    device->flags = flags;
    device->backend = &backend;
    // Checks run in order: the backend's intercept, the device id, the synchronous rule, then the
    // real open. The first nonzero result wins, and NoteOpen sees the final result whatever it is.
    MMRESULT result = backend.Intercept(input ? WaveCall::InOpen : WaveCall::OutOpen, device.get());
    if (!result && !backend.KnowsDevice(input, deviceId)) result = MMSYSERR_BADDEVICEID;
    // A synchronous backend needs WAVE_ALLOWSYNC from the caller, except for a query.
    if (!result && !query && backend.Synchronous() && !(flags & WAVE_ALLOWSYNC)) result = WAVERR_SYNC;
    if (!result) result = backend.Open(*device, query);
    backend.NoteOpen(*device, result);
    // On failure or a query the device is destroyed here and *handle is left untouched.
    if (result || query) return result;
    g_nextHandle += 4;
    device->handle = reinterpret_cast<void*>(g_nextHandle);
    *handle = device->handle;
    // From here the map owns the device; Close erases it.
    g_devices.emplace(device->handle, std::move(device));
    return MMSYSERR_NOERROR;
}

MMRESULT Prepare(WaveDevice* device, WAVEHDR* header, UINT size, WaveCall call) {
    if (!device) return MMSYSERR_INVALHANDLE;
    // A size smaller than WAVEHDR is rejected, as is a header without data.
    if (!header || size < sizeof(WAVEHDR) || !header->lpData) return MMSYSERR_INVALPARAM;
    if (MMRESULT r = device->backend->Intercept(call, device)) return r;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Unprepare(WaveDevice* device, WAVEHDR* header, UINT size, WaveCall call) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    // A header still in the queue cannot be unprepared.
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (MMRESULT r = device->backend->Intercept(call, device)) return r;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Queue(WaveDevice* device, WAVEHDR* header, UINT size, WaveCall call) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    // Requiring a prepared header that is not already queued keeps any one header in the queue at
    // most once.
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    if (MMRESULT r = device->backend->Intercept(call, device)) return r;
    // DONE is cleared and INQUEUE set before the engine hears of the block. Input blocks restart
    // at zero bytes recorded.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    if (device->input) header->dwBytesRecorded = 0;
    header->lpNext = nullptr;
    device->queue.push_back(QueuedBlock{header});
    // For ALSA output this runs a service pass at once, which may write and even complete blocks
    // before returning.
    device->engine->BlockQueued();
    return MMSYSERR_NOERROR;
}

MMRESULT ResetDevice(WaveDevice* device, WaveCall call) {
    if (!device) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = device->backend->Intercept(call, device)) return r;
    // The engine stops first. Every queued header then comes back done, with a message only if the
    // backend posts on reset.
    device->engine->Reset();
    device->started = false;
    const bool post = device->backend->PostOnReset();
    while (!device->queue.empty()) CompleteHead(*device, post);
    return MMSYSERR_NOERROR;
}

MMRESULT Close(WaveDevice* device, WaveCall call) {
    if (!device) return MMSYSERR_INVALHANDLE;
    // A device with queued blocks cannot close until they complete or are reset.
    if (!device->queue.empty()) return WAVERR_STILLPLAYING;
    if (MMRESULT r = device->backend->Intercept(call, device)) return r;
    device->backend->Closed(*device);
    // Erasing destroys the WaveDevice and its engine, and the handle becomes unknown.
    g_devices.erase(device->handle);
    return MMSYSERR_NOERROR;
}

} // namespace

// Used by engines as each block finishes and by reset; does nothing on an empty queue. The message
// carries the handle as wParam and the header as lParam.
void CompleteHead(WaveDevice& device, bool post) {
    if (device.queue.empty()) return;
    WAVEHDR* header = device.queue.front().header;
    device.queue.pop_front();
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (post && (device.flags & CALLBACK_TYPEMASK) == CALLBACK_WINDOW) {
        PostMessage(reinterpret_cast<HWND>(device.callback), device.input ? MM_WIM_DATA : MM_WOM_DONE,
                    reinterpret_cast<WPARAM>(device.handle), reinterpret_cast<LPARAM>(header));
    }
}

// Accepts only 8- or 16-bit PCM in one or two channels with consistent derived fields: 22050 Hz
// 16-bit stereo needs nBlockAlign 4 and nAvgBytesPerSec 88200.
bool IsConsistentPcm(const WAVEFORMATEX& f) {
    if (f.wFormatTag != WAVE_FORMAT_PCM || (f.nChannels != 1 && f.nChannels != 2)) return false;
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nSamplesPerSec == 0 || f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8) return false;
    return f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

} // namespace detail

using detail::Find;
using detail::WaveDevice;

void SelectWaveBackend(WaveBackendKind kind) { detail::g_selected = kind; }

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                     DWORD flags) {
    return detail::Open(false, reinterpret_cast<void**>(device), deviceId, format, callback, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    return detail::Prepare(Find(device, false), header, size, WaveCall::OutPrepare);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size) {
    return detail::Unprepare(Find(device, false), header, size, WaveCall::OutUnprepare);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size) {
    return detail::Queue(Find(device, false), header, size, WaveCall::OutWrite);
}

MMRESULT waveOutReset(HWAVEOUT device) {
    WaveDevice* d = Find(device, false);
    MMRESULT r = detail::ResetDevice(d, WaveCall::OutReset);
    // A successful reset also lifts a pause.
    if (!r) d->paused = false;
    return r;
}

MMRESULT waveOutPause(HWAVEOUT device) {
    WaveDevice* d = Find(device, false);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = d->backend->Intercept(WaveCall::OutPause, d)) return r;
    // A second pause succeeds without asking the engine; only the first changes state.
    if (d->paused) return MMSYSERR_NOERROR;
    MMRESULT r = d->engine->Pause();
    if (!r) d->paused = true;
    return r;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
    WaveDevice* d = Find(device, false);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = d->backend->Intercept(WaveCall::OutRestart, d)) return r;
    // Restarting a device that is not paused succeeds without touching the engine.
    if (!d->paused) return MMSYSERR_NOERROR;
    MMRESULT r = d->engine->Restart();
    if (!r) d->paused = false;
    return r;
}

MMRESULT waveOutClose(HWAVEOUT device) { return detail::Close(Find(device, false), WaveCall::OutClose); }

UINT waveOutGetNumDevs() { return detail::CurrentBackend().OutputDevices(); }

MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR,
                    DWORD flags) {
    return detail::Open(true, reinterpret_cast<void**>(device), deviceId, format, callback, flags);
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT size) {
    return detail::Prepare(Find(device, true), header, size, WaveCall::InPrepare);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT size) {
    return detail::Unprepare(Find(device, true), header, size, WaveCall::InUnprepare);
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT size) {
    return detail::Queue(Find(device, true), header, size, WaveCall::InAddBuffer);
}

MMRESULT waveInStart(HWAVEIN device) {
    WaveDevice* d = Find(device, true);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = d->backend->Intercept(WaveCall::InStart, d)) return r;
    // Starting twice starts the engine only once.
    if (!d->started) {
        d->started = true;
        d->engine->Start();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
    WaveDevice* d = Find(device, true);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = d->backend->Intercept(WaveCall::InStop, d)) return r;
    if (d->started) {
        d->engine->Stop();
        d->started = false;
        // A partly filled head block comes back on stop; an empty one stays queued for the next
        // start.
        if (!d->queue.empty() && d->queue.front().header->dwBytesRecorded > 0) detail::CompleteHead(*d);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) { return detail::ResetDevice(Find(device, true), WaveCall::InReset); }

MMRESULT waveInClose(HWAVEIN device) { return detail::Close(Find(device, true), WaveCall::InClose); }

MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT size) {
    WaveDevice* d = Find(device, true);
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    if (MMRESULT r = d->backend->Intercept(WaveCall::InGetPosition, d)) return r;
    // Derived from the engine's byte count: at 11025 Hz mono 8-bit, 22050 bytes is 2000 ms or
    // 22050 samples.
    const std::uint64_t bytes = d->engine->BytesRecorded();
    // The backend picks the unit it reports for the one asked; any unit but ms or samples falls
    // back to bytes.
    const UINT unit = d->backend->PositionUnit(time->wType);
    const WAVEFORMATEX& f = d->format;
    switch (unit) {
    case TIME_MS:
        // Computed in 64 bits, then narrowed to DWORD.
        time->u.ms = f.nAvgBytesPerSec ? static_cast<DWORD>(bytes * 1000 / f.nAvgBytesPerSec) : 0;
        break;
    case TIME_SAMPLES:
        time->u.sample = f.nBlockAlign ? static_cast<DWORD>(bytes / f.nBlockAlign) : 0;
        break;
    default:
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(bytes);
        return MMSYSERR_NOERROR;
    }
    time->wType = unit;
    return MMSYSERR_NOERROR;
}

UINT waveInGetNumDevs() { return detail::CurrentBackend().InputDevices(); }

MMRESULT acmMetrics(HACMOBJ, UINT metric, void* result) {
    if (!result) return MMSYSERR_INVALPARAM;
    if (metric != ACM_METRIC_MAX_SIZE_FORMAT) return MMSYSERR_NOTSUPPORTED;
    detail::WaveBackend& backend = detail::CurrentBackend();
    // This call has no device to hand to Intercept.
    if (MMRESULT r = backend.Intercept(WaveCall::AcmMetrics, nullptr)) return r;
    const DWORD size = backend.MaxFormatSize();
    // Copied bytewise because result is untyped.
    std::memcpy(result, &size, sizeof size);
    return MMSYSERR_NOERROR;
}

} // namespace plat
