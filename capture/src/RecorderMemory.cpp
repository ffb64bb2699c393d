// The recorder's memory: the working format record, the 64 wave headers and the 64 data buffers, each a
// global-memory block that stays locked while it exists.
#include <algorithm>
#include <cstring>

#include "Recorder.h"

namespace micgrab {
namespace {

constexpr plat::UINT kHeaderFlags = plat::GMEM_MOVEABLE | plat::GMEM_ZEROINIT | plat::GMEM_SHARE;
// Buffers start zeroed: nothing left from another use of the memory is ever read as audio.
constexpr plat::UINT kBufferFlags = plat::GMEM_MOVEABLE | plat::GMEM_ZEROINIT | plat::GMEM_SHARE;

void Release(plat::HGLOBAL& memory, bool locked) {
    if (memory == nullptr) return;
    if (locked) plat::GlobalUnlock(memory);
    plat::GlobalFree(memory);
    memory = nullptr;
}

bool HeldByDevice(const plat::WAVEHDR* header) { return header && (header->dwFlags & plat::WHDR_INQUEUE) != 0; }

} // namespace

int AllocWaveFormat(plat::HWND window) {
    Recorder& r = TheRecorder();
    plat::DWORD size = 0;
    if (plat::acmMetrics(nullptr, plat::ACM_METRIC_MAX_SIZE_FORMAT, &size) != plat::MMSYSERR_NOERROR) {
        ShowError(window, "Error getting the max compression format size.");
        return -1;
    }
    // The record is copied whole, whatever size the compression manager reports.
    size = std::max<plat::DWORD>(size, sizeof(plat::WAVEFORMATEX));
    r.workingFormatMemory = plat::GlobalAlloc(plat::GMEM_MOVEABLE, size);
    if (r.workingFormatMemory == nullptr) {
        ShowError(window, "Error allocating local memory for WaveFormatEx structure.");
        return -2;
    }
    void* p = plat::GlobalLock(r.workingFormatMemory);
    if (p == nullptr) {
        ShowError(window, "Error locking WaveFormatEx memory.");
        return -3;
    }
    std::memset(p, 0, size);
    std::memcpy(p, &r.format, sizeof r.format);
    r.workingFormat = static_cast<plat::WAVEFORMATEX*>(p);
    return 0;
}

int AllocWaveHeaders(plat::HWND window) {
    Recorder& r = TheRecorder();
    for (int i = 0; i < kRecorderSlots; ++i) {
        r.headerMemory[i] = plat::GlobalAlloc(kHeaderFlags, sizeof(plat::WAVEHDR));
        if (r.headerMemory[i] == nullptr) {
            ShowError(window, "Error allocating wave header memory.");
            return -1;
        }
        r.headers[i] = static_cast<plat::WAVEHDR*>(plat::GlobalLock(r.headerMemory[i]));
        if (r.headers[i] == nullptr) {
            ShowError(window, "Couldn't lock header memory for recording.");
            return -2;
        }
    }
    return 0;
}

int AllocWaveBuffers(plat::HWND window) {
    Recorder& r = TheRecorder();
    for (int i = 0; i < kRecorderSlots; ++i) {
        RecorderSlot& slot = r.ring[i];
        slot.memory = plat::GlobalAlloc(kBufferFlags, r.bufferBytes);
        if (slot.memory == nullptr) {
            ShowError(window, "Error allocating wave buffer memory.");
            return -1;
        }
        slot.state = RECSLOT_FREE;
        slot.bytes = 0;
        slot.data = static_cast<plat::BYTE*>(plat::GlobalLock(slot.memory));
        // No buffer without memory behind it reaches the device.
        if (slot.data == nullptr) {
            ShowError(window, "Couldn't lock wave buffer memory for recording.");
            return -2;
        }
        r.headers[i]->lpData = reinterpret_cast<char*>(slot.data);
    }
    return 0;
}

void FreeRecorder() {
    Recorder& r = TheRecorder();
    // A device that could not be closed before gets another chance to give its buffers back.
    if (r.deviceOpen) ResetWaveIn();
    Release(r.workingFormatMemory, r.workingFormat != nullptr);
    r.workingFormat = nullptr;
    for (int i = 0; i < kRecorderSlots; ++i) {
        if (HeldByDevice(r.headers[i])) continue;
        RecorderSlot& slot = r.ring[i];
        Release(slot.memory, slot.data != nullptr);
        slot = RecorderSlot{nullptr, nullptr, RECSLOT_FREE, 0};
    }
    for (int i = 0; i < kRecorderSlots; ++i) {
        if (HeldByDevice(r.headers[i])) continue;
        Release(r.headerMemory[i], r.headers[i] != nullptr);
        r.headers[i] = nullptr;
    }
}

bool HoldsMemory() {
    const Recorder& r = TheRecorder();
    if (r.workingFormatMemory) return true;
    for (int i = 0; i < kRecorderSlots; ++i) {
        if (r.ring[i].memory || r.headerMemory[i]) return true;
    }
    return false;
}

} // namespace micgrab
