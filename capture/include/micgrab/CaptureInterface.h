// The capture plug-in's interface, shared by the plug-in and every caller: the recorder slot that a caller
// reads in place, the slot states, and the nine exports with their function types. A caller binds them by
// name through CaptureEntryPoints: six under their plain names ("qdStartRecording", ...), three under the
// names their C++ declarations below give them.
#pragma once

#include <array>
#include <cstdint>

#include "plat/exports.h"
#include "plat/global_memory.h"
#include "plat/types.h"
#include "plat/wave.h"

#if defined(QD_CAPTURE_PLUGIN_BUILD)
#define QD_CAPTURE_EXPORT __attribute__((visibility("default")))
#else
#define QD_CAPTURE_EXPORT
#endif

inline constexpr std::uint16_t RECSLOT_FREE = 0;   // may be given to the device
inline constexpr std::uint16_t RECSLOT_QUEUED = 1; // held by the device
inline constexpr std::uint16_t RECSLOT_FILLED = 2; // recorded, waiting for the caller
inline constexpr std::uint16_t RECSLOT_IN_USE = 3; // being read by the caller

inline constexpr int kRecorderSlots = 64;

// One buffer of the ring. The caller writes state only: RECSLOT_IN_USE when it takes a filled slot,
// RECSLOT_FREE when it is done with it.
struct RecorderSlot {
    plat::HGLOBAL memory;
    plat::BYTE* data;
    std::uint16_t state;
    // Bytes the device recorded into a filled slot; the rest of the buffer is zero.
    plat::DWORD bytes;
};

extern "C" {

// FALSE while started, or for a record without a block alignment or a byte rate; otherwise the format of
// the next start.
typedef plat::BOOL qdSetWaveFormatFn(const plat::WAVEFORMATEX* format);
// Starts recording into 64 buffers of bufferBytes; every filled buffer is announced by sending notifyMessage
// (both parameters 0) to owner. TRUE when recording runs (at once when it did already).
typedef plat::BOOL qdStartRecordingFn(plat::HWND owner, plat::UINT notifyMessage, plat::UINT bufferBytes);
// FALSE after an overrun; otherwise TRUE with *slot the next filled slot in ring order, or null.
typedef plat::BOOL qdGetRecordedDataFn(RecorderSlot** slot);
// Busy slots in percent, 0 to 100.
typedef plat::LONG qdGetBusyBuffersRatioFn();
typedef void qdStopRecordingFn();
// Stops a recording still going, then frees every buffer; slot pointers die here.
typedef void qdDestroyRecorderFn();

QD_CAPTURE_EXPORT qdSetWaveFormatFn qdSetWaveFormat;
QD_CAPTURE_EXPORT qdStartRecordingFn qdStartRecording;
QD_CAPTURE_EXPORT qdGetRecordedDataFn qdGetRecordedData;
QD_CAPTURE_EXPORT qdGetBusyBuffersRatioFn qdGetBusyBuffersRatio;
QD_CAPTURE_EXPORT qdStopRecordingFn qdStopRecording;
QD_CAPTURE_EXPORT qdDestroyRecorderFn qdDestroyRecorder;

} // extern "C"

// C++ functions, whose exported names carry their argument types.

// Recording position in milliseconds (whole seconds when the device counts bytes); 0 without a device.
QD_CAPTURE_EXPORT plat::DWORD qdGetPosition();
// 1 when recording is now paused, 0 when it has resumed or nothing is recording. Every start begins unpaused.
QD_CAPTURE_EXPORT plat::LONG qdPauseRecording();
// The library's exit procedure: always 1, whatever it is given.
QD_CAPTURE_EXPORT plat::LONG WEP(plat::LONG reserved);

using qdGetPositionFn = decltype(qdGetPosition);
using qdPauseRecordingFn = decltype(qdPauseRecording);
using WEPFn = decltype(WEP);

// The nine exports, each null until bound. A run needs the first six; a plug-in may lack the last three,
// bound by the names their C++ declarations above give them.
struct CaptureEntryPoints {
    qdStartRecordingFn* startRecording = nullptr;
    qdStopRecordingFn* stopRecording = nullptr;
    qdDestroyRecorderFn* destroyRecorder = nullptr;
    qdSetWaveFormatFn* setWaveFormat = nullptr;
    qdGetRecordedDataFn* getRecordedData = nullptr;
    qdGetBusyBuffersRatioFn* getBusyBuffersRatio = nullptr;
    qdGetPositionFn* getPosition = nullptr;
    qdPauseRecordingFn* pauseRecording = nullptr;
    WEPFn* exitProcedure = nullptr;

    // The table to bind them by name (plat::BindExports).
    std::array<plat::Export, 9> Table() {
        return {plat::ExportSlot("qdStartRecording", startRecording),
                plat::ExportSlot("qdStopRecording", stopRecording),
                plat::ExportSlot("qdDestroyRecorder", destroyRecorder),
                plat::ExportSlot("qdSetWaveFormat", setWaveFormat),
                plat::ExportSlot("qdGetRecordedData", getRecordedData),
                plat::ExportSlot("qdGetBusyBuffersRatio", getBusyBuffersRatio),
                plat::OptionalExportSlot("_Z13qdGetPositionv", getPosition),
                plat::OptionalExportSlot("_Z16qdPauseRecordingv", pauseRecording),
                plat::OptionalExportSlot("_Z3WEPi", exitProcedure)};
    }
};
