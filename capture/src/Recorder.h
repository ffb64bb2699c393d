// The recorder's state and steps, shared by the exports, the notifier window and the memory and device
// steps. One recorder per process; everything runs on the thread that starts the recording.
#pragma once

#include <array>

#include "micgrab/CaptureInterface.h"
#include "plat/wave.h"
#include "plat/window.h"

namespace micgrab {

inline constexpr char kNotifierClass[] = "TLWaveRecorderClass";
inline constexpr char kNotifierTitle[] = "Brindle Recorder Notifier";
inline constexpr char kBoxCaption[] = "Error";
// Device calls that fail are tried this many times in all.
inline constexpr int kDeviceAttempts = 6;

struct Recorder {
    std::array<RecorderSlot, kRecorderSlots> ring{};
    // Header i belongs to slot i, each in a locked block of its own.
    std::array<plat::HGLOBAL, kRecorderSlots> headerMemory{};
    std::array<plat::WAVEHDR*, kRecorderSlots> headers{};
    // The format of the next start, and the working copy the device is opened with.
    plat::WAVEFORMATEX format{plat::WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    plat::HGLOBAL workingFormatMemory = nullptr;
    plat::WAVEFORMATEX* workingFormat = nullptr;

    plat::HWAVEIN device = nullptr;
    plat::BOOL deviceOpen = plat::FALSE;
    int queueIndex = 0;
    std::uint16_t lastReturned = 0;
    plat::BOOL overrun = plat::FALSE;
    plat::BOOL started = plat::FALSE;
    plat::HWND notifier = nullptr;
    plat::HWND owner = nullptr;
    plat::UINT notifyMessage = plat::WM_USER;
    plat::UINT bufferBytes = 8000;
    // Turned over by qdPauseRecording alone; a start or a stop keeps it.
    plat::BOOL paused = plat::FALSE;
    plat::BOOL classRegistered = plat::FALSE;
    plat::HINSTANCE instance = nullptr;
    // A queueing failure has closed the device and shown its box: nothing is queued again.
    plat::BOOL queueFailed = plat::FALSE;
};

Recorder& TheRecorder();

// The library's load: registers the notifier class once. Unload: a recording still going is stopped and
// every buffer freed, so that nothing is left pointing into the library.
void AttachRecorder(plat::HINSTANCE instance);
void DetachRecorder();

plat::LRESULT RecorderWndProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

// Shows a box with the caption "Error" owned by the notifier window.
void ShowError(plat::HWND window, const char* text);

// Memory steps of a start; 0 or the step's negative result, after its box.
int AllocWaveFormat(plat::HWND window);
int AllocWaveHeaders(plat::HWND window);
int AllocWaveBuffers(plat::HWND window);
// Frees what is held, each block once; a buffer the device still holds is kept.
void FreeRecorder();
// Whether any block is held.
bool HoldsMemory();

// Device steps.
int OpenAndStartWaveIn(plat::HWND window);
int QueueNextBuffer(plat::HWND window);
void AdvanceQueueIndex(int queued);
void ResetWaveIn();
void CloseWaveIn();
// A header that the device gave back.
void BufferReturned(plat::WAVEHDR* header);
int CountBusyBuffers();
RecorderSlot* NextFilledBuffer();

} // namespace micgrab
