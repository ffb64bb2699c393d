// Wave audio output and input on the default device, with completions posted to a window.
#pragma once

#include "plat/types.h"

namespace plat {

using MMRESULT = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;
inline constexpr MMRESULT WAVERR_SYNC = 35;

inline constexpr UINT MM_WOM_DONE = 0x3BD;
inline constexpr UINT MM_WIM_DATA = 0x3C0;

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr DWORD WAVE_FORMAT_QUERY = 0x0001;
inline constexpr DWORD WAVE_ALLOWSYNC = 0x0002;
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_WINDOW = 0x00010000;
inline constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

inline constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
// The 18-byte format record.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

inline constexpr DWORD WHDR_DONE = 0x01;
inline constexpr DWORD WHDR_PREPARED = 0x02;
inline constexpr DWORD WHDR_INQUEUE = 0x10;

struct WAVEHDR {
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};

inline constexpr UINT TIME_MS = 0x0001;
inline constexpr UINT TIME_SAMPLES = 0x0002;
inline constexpr UINT TIME_BYTES = 0x0004;

struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
};

struct HWAVEOUT__;
using HWAVEOUT = HWAVEOUT__*;
struct HWAVEIN__;
using HWAVEIN = HWAVEIN__*;

// The open and the format checks are exact: a format the device does not take as it is gives
// WAVERR_BADFORMAT. With CALLBACK_WINDOW, callback is the window (as DWORD_PTR) that receives
// MM_WOM_DONE (wParam the device, lParam the WAVEHDR*) for every finished block. WAVE_FORMAT_QUERY only
// checks the format. Without WAVE_ALLOWSYNC a synchronous device gives WAVERR_SYNC.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// WAVERR_STILLPLAYING while the block is queued.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
// Stops playback; every queued block comes back as finished, in order.
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// WAVERR_STILLPLAYING while blocks are queued.
MMRESULT waveOutClose(HWAVEOUT device);
UINT waveOutGetNumDevs();

// Completions arrive as MM_WIM_DATA (wParam the device, lParam the WAVEHDR*, dwBytesRecorded filled in).
MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN device);
// Stops recording; a partly filled buffer comes back, empty ones stay queued.
MMRESULT waveInStop(HWAVEIN device);
// Stops recording and returns every queued buffer; the position goes back to 0.
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInClose(HWAVEIN device);
// Answers in the asked unit when it can, else sets wType to the unit it answers in.
MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT timeSize);
UINT waveInGetNumDevs();

struct HACMOBJ__;
using HACMOBJ = HACMOBJ__*;
inline constexpr UINT ACM_METRIC_MAX_SIZE_FORMAT = 50;
// ACM_METRIC_MAX_SIZE_FORMAT: the largest format record, as a DWORD.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, void* result);

// Which back end the next open uses: Default reads $QD_AUDIO ("fake" or "alsa"; ALSA when unset).
// With ALSA, $QD_ALSA_DEVICE names the PCM device ("default" when unset).
enum class WaveBackendKind { Default, Alsa, Fake };
void SelectWaveBackend(WaveBackendKind kind);

} // namespace plat
