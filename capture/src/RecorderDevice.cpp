// The wave-input device of a recording: opening and starting it, keeping up to three buffers queued in
// ring order, taking back what it returns, and resetting and closing it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Recorder.h"
#include "plat/message_queue.h"

namespace micgrab {
namespace {

// Holds the queueing error's text together with its numeric result.
constexpr std::size_t kQueueTextSize = 80;

// Calls call up to kDeviceAttempts (6) times and stops at the first success. After six failures
// the sixth result is returned.
template <class Call>
plat::MMRESULT Retry(Call call) {
    plat::MMRESULT result = plat::MMSYSERR_NOERROR;
    for (int attempt = 0; attempt < kDeviceAttempts; ++attempt) {
        result = call();
        if (result == plat::MMSYSERR_NOERROR) break;
    }
    return result;
}

// Each header's length is bufferBytes rounded down to whole frames: 8000 bytes with nBlockAlign 3
// give 7998. dwUser carries the slot index, which BufferReturned reads back to find the slot.
void InitWaveHeaders() {
    Recorder& r = TheRecorder();
    const plat::DWORD length = r.bufferBytes / r.workingFormat->nBlockAlign * r.workingFormat->nBlockAlign;
    for (int i = 0; i < kRecorderSlots; ++i) {
        plat::WAVEHDR* h = r.headers[i];
        *h = plat::WAVEHDR{};
        h->lpData = reinterpret_cast<char*>(r.ring[i].data);
        h->dwBufferLength = length;
        h->dwUser = static_cast<plat::DWORD_PTR>(i);
    }
}

} // namespace

// Opens the mapper device with its notices going to window, prepares all 64 headers, then queues
// two buffers before the start and one after it. Returns 0, or -1 (open), -2 (prepare), -5 (start)
// or -6 (queueing).
int OpenAndStartWaveIn(plat::HWND window) {
    Recorder& r = TheRecorder();
    r.queueIndex = 0;
    const plat::MMRESULT opened =
        plat::waveInOpen(&r.device, plat::WAVE_MAPPER, r.workingFormat, reinterpret_cast<plat::DWORD_PTR>(window), 0,
                         plat::CALLBACK_WINDOW | plat::WAVE_ALLOWSYNC);
    if (opened != plat::MMSYSERR_NOERROR) {
        ShowError(window, opened == plat::WAVERR_BADFORMAT
                              ? "Selected format not supported. Could not open the input device for recording."
                              : "Could not open the input device for recording.");
        return -1;
    }
    r.deviceOpen = plat::TRUE;
    InitWaveHeaders();
    for (int i = 0; i < kRecorderSlots; ++i) {
        if (plat::waveInPrepareHeader(r.device, r.headers[i], sizeof(plat::WAVEHDR)) != plat::MMSYSERR_NOERROR) {
            CloseWaveIn();
            ShowError(window, "Error preparing header for recording.");
            return -2;
        }
    }
    // The device has buffers before it starts, so no sound is lost at the start.
    QueueNextBuffer(window);
    QueueNextBuffer(window);
    // A queueing failure has shown its box and closed the device: the start ends there.
    if (!r.deviceOpen || r.queueFailed) return -6;
    if (plat::waveInStart(r.device) != plat::MMSYSERR_NOERROR) {
        CloseWaveIn();
        ShowError(window, "Error starting wave record.");
        return -5;
    }
    return QueueNextBuffer(window) == 0 ? 0 : -6;
}

// Hands the slot at queueIndex to the device, marks it queued and moves queueIndex on. On failure,
// queueFailed is set before the reset, so no later call (BufferReturned's included) queues again.
int QueueNextBuffer(plat::HWND window) {
    Recorder& r = TheRecorder();
    if (!r.deviceOpen || r.queueFailed) return -1;
    const int index = r.queueIndex;
    const plat::MMRESULT result = plat::waveInAddBuffer(r.device, r.headers[index], sizeof(plat::WAVEHDR));
    if (result == plat::MMSYSERR_NOERROR) {
        r.ring[index].state = RECSLOT_QUEUED;
        AdvanceQueueIndex(index);
        return 0;
    }
    char text[kQueueTextSize];
    std::snprintf(text, sizeof text, "Error adding bufffer: %lu", static_cast<unsigned long>(result));
    r.queueFailed = plat::TRUE;
    ResetWaveIn();
    ShowError(window, text);
    return -1;
}

// Searches forward from queued + 1 with wrap-around, so 63 looks at 0 first. When none of the
// other 63 slots is free, overrun is set: qdGetRecordedData then returns FALSE and BufferReturned
// stops queueing.
void AdvanceQueueIndex(int queued) {
    Recorder& r = TheRecorder();
    for (int step = 1; step < kRecorderSlots; ++step) {
        const int candidate = (queued + step) % kRecorderSlots;
        if (r.ring[candidate].state == RECSLOT_FREE) {
            r.queueIndex = candidate;
            return;
        }
    }
    r.overrun = plat::TRUE;
    r.queueIndex = queued;
}

// The reset makes the device give back its queued buffers before the headers are unprepared and
// the device closed.
void ResetWaveIn() {
    Recorder& r = TheRecorder();
    if (!r.deviceOpen) return;
    Retry([&] { return plat::waveInReset(r.device); });
    CloseWaveIn();
}

void CloseWaveIn() {
    Recorder& r = TheRecorder();
    if (!r.deviceOpen) return;
    for (plat::WAVEHDR* header : r.headers) {
        if (header) Retry([&] { return plat::waveInUnprepareHeader(r.device, header, sizeof(plat::WAVEHDR)); });
    }
    // A device that will not close still holds its buffers: it stays open, and its buffers stay allocated.
    if (Retry([&] { return plat::waveInClose(r.device); }) != plat::MMSYSERR_NOERROR) return;
    r.device = nullptr;
    r.deviceOpen = plat::FALSE;
}

// A header is taken only when its dwUser index is in range and names this very header. Recorded
// bytes are capped at the buffer length, so 3000 of 7998 gives bytes 3000. A buffer with no bytes
// goes straight back to free.
void BufferReturned(plat::WAVEHDR* header) {
    Recorder& r = TheRecorder();
    if (header == nullptr || header->dwUser >= static_cast<plat::DWORD_PTR>(kRecorderSlots)) return;
    const auto index = static_cast<int>(header->dwUser);
    if (r.headers[index] != header) return;
    RecorderSlot& slot = r.ring[index];
    if (header->dwBytesRecorded > 0) {
        const plat::DWORD bytes = std::min(header->dwBytesRecorded, header->dwBufferLength);
        // The rest of a part-filled buffer holds no sound of this recording.
        std::memset(slot.data + bytes, 0, r.bufferBytes - bytes);
        slot.bytes = bytes;
        slot.state = RECSLOT_FILLED;
        // SendMessage runs the owner's handler before it returns, so the caller can take this slot
        // before another buffer is queued.
        if (r.owner && r.notifyMessage && plat::IsWindow(r.owner)) plat::SendMessage(r.owner, r.notifyMessage, 0, 0);
    } else {
        slot.bytes = 0;
        slot.state = RECSLOT_FREE;
    }
    if (r.started && !r.overrun && r.notifier) QueueNextBuffer(r.notifier);
}

// After a stop, slots still queued are not counted. Rounds to the nearest percent: 10 busy gives
// 1000 / 64 = 15 remainder 40, which is at least 32, so 16.
int CountBusyBuffers() {
    const Recorder& r = TheRecorder();
    int busy = 0;
    for (const RecorderSlot& slot : r.ring) {
        if (slot.state != RECSLOT_FREE && (r.started || slot.state != RECSLOT_QUEUED)) ++busy;
    }
    const int percent = busy * 100;
    return percent / kRecorderSlots + (percent % kRecorderSlots >= kRecorderSlots / 2 ? 1 : 0);
}

// Scans all 64 slots, starting after lastReturned and ending at it. The slot's state is left as it
// is; the caller marks it in use.
RecorderSlot* NextFilledBuffer() {
    Recorder& r = TheRecorder();
    for (int step = 1; step <= kRecorderSlots; ++step) {
        const int candidate = (r.lastReturned + step) % kRecorderSlots;
        if (r.ring[candidate].state == RECSLOT_FILLED) {
            r.lastReturned = static_cast<std::uint16_t>(candidate);
            return &r.ring[candidate];
        }
    }
    return nullptr;
}

} // namespace micgrab
