// The scriptable wave device for tests: which formats it takes, which call fails with which code, when
// blocks complete and what is recorded, and everything it played. Selected by QD_AUDIO=fake or
// SelectWaveBackend(WaveBackendKind::Fake).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "plat/wave.h"

namespace plat {

enum class WaveCall {
    OutOpen,
    OutPrepare,
    OutUnprepare,
    OutWrite,
    OutReset,
    OutPause,
    OutRestart,
    OutClose,
    InOpen,
    InPrepare,
    InUnprepare,
    InAddBuffer,
    InStart,
    InStop,
    InReset,
    InClose,
    InGetPosition,
    AcmMetrics,
};

// Manual: only CompleteOutput / Record move blocks. Immediate: output blocks finish as they are written.
// RealTime: a block finishes (a buffer fills) after the time its bytes last at the format's rate, each one
// where the one before it ended, on a timer of the event loop.
enum class FakeTiming { Manual, Immediate, RealTime };

struct FakeOpenAttempt {
    WAVEFORMATEX format;
    DWORD flags;
    MMRESULT result;
};

struct FakeOutputSession {
    WAVEFORMATEX format;
    std::vector<BYTE> played;  // every written block, in order
    std::vector<DWORD> blocks; // their lengths
    bool closed = false;
};

class FakeWaveDevice {
public:
    static constexpr DWORD kWholeBuffer = 0xFFFFFFFFu;

    // Ready for a test: the defaults below, but output blocks complete only when the test says so (Manual);
    // forgets the script and the history.
    void Reset();

    // Default: PCM, 1 or 2 channels, 8 or 16 bits, any rate, with consistent alignment and byte rate.
    std::function<bool(const WAVEFORMATEX&)> acceptsOutput;
    std::function<bool(const WAVEFORMATEX&)> acceptsInput;
    // Accept exactly these (bits, rate) pairs, mono.
    void AcceptOutputOnly(std::vector<std::pair<WORD, DWORD>> bitsAndRates);
    void AcceptInputOnly(std::vector<std::pair<WORD, DWORD>> bitsAndRates);

    UINT outputDevices = 1;
    UINT inputDevices = 1;
    bool synchronous = false;
    DWORD maxFormatSize = sizeof(WAVEFORMATEX);
    // Until a Reset, output plays in real time, as on a sound card: a program run on this device
    // (QD_AUDIO=fake) plays what it plays to the end.
    FakeTiming outputTiming = FakeTiming::RealTime;
    FakeTiming inputTiming = FakeTiming::Manual;
    // Whether the resets post the blocks they return (else the blocks come back without a message).
    bool postOnReset = true;
    // Fills recorded bytes; offset counts bytes since the device was opened. Default: silence.
    std::function<void(BYTE* data, DWORD bytes, std::uint64_t offset)> recordSource;
    // 0: position in the unit asked; else always in this unit (TIME_BYTES, TIME_SAMPLES, TIME_MS).
    UINT positionUnit = 0;

    // Results for the next calls of that kind, in order; 0 lets a call through.
    void Script(WaveCall call, std::vector<MMRESULT> results);
    void FailNext(WaveCall call, MMRESULT result, int times = 1);
    // Every call of that kind fails with result (0: none does).
    void FailAlways(WaveCall call, MMRESULT result);

    // Finishes the first n queued output blocks (-1: all) of the open output devices; returns how many.
    int CompleteOutput(int blocks = -1);
    // Fills the first n queued buffers of started input devices with bytes each (kWholeBuffer: the buffer
    // length) and returns them; returns how many.
    int Record(int buffers = 1, DWORD bytes = kWholeBuffer);

    std::vector<FakeOpenAttempt> outputOpens;
    std::vector<FakeOpenAttempt> inputOpens;
    std::vector<FakeOutputSession> outputSessions;
    std::vector<std::pair<WaveCall, MMRESULT>> calls; // every call that reached the device, with its result

    int QueuedOutputBlocks() const;
    int QueuedInputBuffers() const;
    int OpenDevices() const;

    // The back end's side of the script.
    MMRESULT TakeScripted(WaveCall call);

private:
    std::map<WaveCall, std::deque<MMRESULT>> script_;
    std::map<WaveCall, MMRESULT> always_;
};

FakeWaveDevice& FakeWave();

} // namespace plat
