// The device-independent side of wave audio, shared with the back ends. Internal to the platform library.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "plat/fake_wave.h"
#include "plat/wave.h"

namespace plat::detail {

struct WaveDevice;

// A back end's part of one open device.
class WaveEngine {
public:
    virtual ~WaveEngine() = default;
    virtual void BlockQueued() = 0; // a block was added at the end of the device's queue
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Reset() = 0; // drop what the device holds; the queue is returned after this
    virtual MMRESULT Pause() { return MMSYSERR_NOERROR; }
    virtual MMRESULT Restart() { return MMSYSERR_NOERROR; }
    virtual std::uint64_t BytesRecorded() const { return 0; }
};

class WaveBackend {
public:
    virtual ~WaveBackend() = default;
    // A scripted result for the call, 0 when it goes through.
    virtual MMRESULT Intercept(WaveCall, WaveDevice*) { return MMSYSERR_NOERROR; }
    // Checks the format exactly; unless only querying, opens the device and gives it its engine.
    virtual MMRESULT Open(WaveDevice& device, bool queryOnly) = 0;
    virtual void NoteOpen(const WaveDevice&, MMRESULT) {}
    virtual void Closed(WaveDevice&) {}
    // Whether a device of that id can be asked for at all.
    virtual bool KnowsDevice(bool input, UINT deviceId) {
        const UINT count = input ? InputDevices() : OutputDevices();
        return count > 0 && (deviceId == WAVE_MAPPER || deviceId < count);
    }
    virtual UINT OutputDevices() = 0;
    virtual UINT InputDevices() = 0;
    virtual bool Synchronous() { return false; }
    virtual bool PostOnReset() { return true; }
    virtual DWORD MaxFormatSize() { return sizeof(WAVEFORMATEX); }
    virtual UINT PositionUnit(UINT asked) { return asked; }
};

struct QueuedBlock {
    WAVEHDR* header;
    std::uint64_t done = 0; // bytes handed to the device (output) or recorded (input)
    std::uint64_t end = 0;  // output: device position at which the block has been played
};

struct WaveDevice {
    bool input = false;
    void* handle = nullptr;
    WAVEFORMATEX format{};
    DWORD_PTR callback = 0;
    DWORD flags = 0;
    WaveBackend* backend = nullptr;
    std::unique_ptr<WaveEngine> engine;
    std::deque<QueuedBlock> queue;
    bool started = false;
    bool paused = false;
};

// Takes the first queued block off the queue, marks it done and, when asked, posts its completion.
void CompleteHead(WaveDevice& device, bool post = true);

// A format whose fields agree with one another (PCM, 1 or 2 channels, 8 or 16 bits).
bool IsConsistentPcm(const WAVEFORMATEX& format);

WaveBackend& AlsaBackend();
WaveBackend& FakeBackend();

} // namespace plat::detail
