/*
 * Simulates the wave audio back end for tests. The FakeWave() settings decide which formats open,
 * how many devices exist, which calls fail and how fast queued blocks finish, and the same object
 * records what was opened, called and played. FakeWaveBackend::Open gives each opened device a
 * FakeEngine and, for output, a new outputSessions entry whose index it keeps per device. The
 * engine copies each queued output block into that session, then completes blocks at once, on a
 * real-time QTimer, or only when the test calls CompleteOutput or Record. FakeWaveDevice::Reset
 * restores the defaults and unlinks open devices from the cleared sessions.
 */
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "wave_device.h"

namespace plat {
namespace detail {
namespace {

// Every opened fake device, in open order; Closed removes it again. The heap vector is never
// destroyed, so it stays usable during static destruction.
std::vector<WaveDevice*>& OpenFakeDevices() {
    static auto* devices = new std::vector<WaveDevice*>;
    return *devices;
}

using Clock = std::chrono::steady_clock;

// Playing time of a byte count at the format's average rate, rounded down. For example, 17640
// bytes at 176400 bytes per second give 100000 microseconds. A rate of zero yields zero instead of
// dividing by it.
std::chrono::microseconds Duration(const WAVEFORMATEX& f, DWORD bytes) {
    const std::uint64_t us = f.nAvgBytesPerSec ? std::uint64_t{bytes} * 1000000 / f.nAvgBytesPerSec : 0;
    return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(us));
}

// The output session a device records into, -1 when it has none (its history was forgotten).
int SessionOf(const WaveDevice* device);

class FakeEngine : public WaveEngine {
public:
    explicit FakeEngine(WaveDevice& device) : device_(device) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    // An output device that still has a session gets the new tail block's bytes appended to played
    // and its length to blocks, so a test sees every byte handed over even if the block never
    // completes. An unpaused output device in Immediate timing completes its head block right
    // away; otherwise the block may start the real-time timer.
    void BlockQueued() override {
        FakeWaveDevice& fake = FakeWave();
        if (const int session = SessionOf(&device_); !device_.input && session >= 0) {
            const WAVEHDR* h = device_.queue.back().header;
            FakeOutputSession& s = fake.outputSessions[static_cast<std::size_t>(session)];
            s.played.insert(s.played.end(), h->lpData, h->lpData + h->dwBufferLength);
            s.blocks.push_back(h->dwBufferLength);
        }
        const FakeTiming timing = device_.input ? fake.inputTiming : fake.outputTiming;
        if (!device_.input && timing == FakeTiming::Immediate && !device_.paused) {
            CompleteHead(device_);
            return;
        }
        Schedule(Clock::now());
    }
    void Start() override { Schedule(Clock::now()); }
    void Stop() override { timer_.stop(); }
    void Reset() override { timer_.stop(); }
    // Stopping the timer discards the part of the head block already played; Restart schedules it
    // again from now for its full duration.
    MMRESULT Pause() override {
        timer_.stop();
        return MMSYSERR_NOERROR;
    }
    // Schedule does nothing outside RealTime, so with Immediate output timing the loop below
    // completes every block queued while the device was paused.
    MMRESULT Restart() override {
        device_.paused = false;
        Schedule(Clock::now());
        if (!device_.input && FakeWave().outputTiming == FakeTiming::Immediate) {
            while (!device_.queue.empty()) CompleteHead(device_);
        }
        return MMSYSERR_NOERROR;
    }
    std::uint64_t BytesRecorded() const override { return recorded_; }

    // Fills the head buffer with bytes (whole buffer for kWholeBuffer) and returns it.
    bool RecordHead(DWORD bytes) {
        // Returns false without touching anything unless the device is input, started and holding
        // a buffer; this is what ends the loop in FakeWaveDevice::Record.
        if (!device_.input || !device_.started || device_.queue.empty()) return false;
        WAVEHDR* h = device_.queue.front().header;
        // A count of kWholeBuffer, or anything larger than the buffer, is clamped to the buffer's
        // length; for example, 5000 bytes asked of a 4096-byte buffer fill 4096.
        const DWORD n = bytes == FakeWaveDevice::kWholeBuffer || bytes > h->dwBufferLength ? h->dwBufferLength : bytes;
        auto* data = reinterpret_cast<BYTE*>(h->lpData);
        // recordSource gets the destination, the count and the total recorded before this buffer,
        // so it can continue a signal across buffers. Without it the buffer is silence: 0x80 for
        // unsigned 8-bit samples and 0 otherwise.
        if (FakeWave().recordSource) {
            FakeWave().recordSource(data, n, recorded_);
        } else {
            std::memset(data, device_.format.wBitsPerSample == 8 ? 0x80 : 0, n);
        }
        recorded_ += n;
        h->dwBytesRecorded = n;
        CompleteHead(device_);
        return true;
    }

private:
    // The head block plays from start on, unless one plays already.
    void Schedule(Clock::time_point start) {
        const FakeTiming timing = device_.input ? FakeWave().inputTiming : FakeWave().outputTiming;
        // Only RealTime uses the timer. A running timer already covers the head block, so calling
        // this again while a block plays does not push back its end.
        if (timing != FakeTiming::RealTime || timer_.isActive() || device_.queue.empty()) return;
        // Input runs only while started; output runs whenever it is not paused.
        if (device_.input ? !device_.started : device_.paused) return;
        due_ = start + Duration(device_.format, device_.queue.front().header->dwBufferLength);
        // The wait is rounded up to whole milliseconds so the timer does not fire before due_. A
        // due time already past gives a zero wait.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due_ - Clock::now()).count();
        timer_.start(static_cast<int>(std::max<decltype(wait)>(wait, 0)));
    }
    void Tick() {
        if (device_.input) {
            RecordHead(FakeWaveDevice::kWholeBuffer);
        } else {
            CompleteHead(device_);
        }
        // The next block follows without a gap, however late the timer came: the device keeps its rate.
        Schedule(due_);
    }

    WaveDevice& device_;
    std::uint64_t recorded_ = 0;
    QTimer timer_;
    Clock::time_point due_; // when the head block ends
};

class FakeWaveBackend : public WaveBackend {
public:
    // Each call is checked against the scripted results; open calls are logged separately by
    // NoteOpen, together with their final result.
    MMRESULT Intercept(WaveCall call, WaveDevice*) override { return FakeWave().TakeScripted(call); }

    MMRESULT Open(WaveDevice& device, bool queryOnly) override {
        FakeWaveDevice& fake = FakeWave();
        const auto& accepts = device.input ? fake.acceptsInput : fake.acceptsOutput;
        // A test's accept function replaces the default check, which admits any consistent PCM
        // format.
        const bool ok = accepts ? accepts(device.format) : IsConsistentPcm(device.format);
        if (!ok) return WAVERR_BADFORMAT;
        if (queryOnly) return MMSYSERR_NOERROR;
        int session = -1;
        // Only output devices get a session. Its index is the position of the new entry, so the
        // first output open after a Reset gets 0.
        if (!device.input) {
            fake.outputSessions.push_back(FakeOutputSession{device.format, {}, {}, false});
            session = static_cast<int>(fake.outputSessions.size()) - 1;
        }
        device.engine = std::make_unique<FakeEngine>(device);
        sessions_[&device] = session;
        OpenFakeDevices().push_back(&device);
        return MMSYSERR_NOERROR;
    }

    void NoteOpen(const WaveDevice& device, MMRESULT result) override {
        FakeWaveDevice& fake = FakeWave();
        (device.input ? fake.inputOpens : fake.outputOpens)
            .push_back(FakeOpenAttempt{device.format, device.flags, result});
        fake.calls.emplace_back(device.input ? WaveCall::InOpen : WaveCall::OutOpen, result);
    }

    void Closed(WaveDevice& device) override {
        auto it = sessions_.find(&device);
        if (it != sessions_.end()) {
            FakeWaveDevice& fake = FakeWave();
            // The session is marked closed only if it still exists.
            if (it->second >= 0 && static_cast<std::size_t>(it->second) < fake.outputSessions.size()) {
                fake.outputSessions[static_cast<std::size_t>(it->second)].closed = true;
            }
            sessions_.erase(it);
        }
        std::erase(OpenFakeDevices(), &device);
    }

    UINT OutputDevices() override { return FakeWave().outputDevices; }
    UINT InputDevices() override { return FakeWave().inputDevices; }
    bool Synchronous() override { return FakeWave().synchronous; }
    bool PostOnReset() override { return FakeWave().postOnReset; }
    DWORD MaxFormatSize() override { return FakeWave().maxFormatSize; }
    UINT PositionUnit(UINT asked) override { return FakeWave().positionUnit ? FakeWave().positionUnit : asked; }

    // Runs from Reset after outputSessions has been cleared. Every open device then reports no
    // session, so BlockQueued stops appending and Closed marks nothing.
    void ForgetSessions() {
        for (auto& [device, session] : sessions_) session = -1;
    }
    int SessionOf(const WaveDevice* device) const {
        auto it = sessions_.find(const_cast<WaveDevice*>(device));
        return it == sessions_.end() ? -1 : it->second;
    }

private:
    std::map<WaveDevice*, int> sessions_;
};

FakeWaveBackend& TheFake() {
    static auto* backend = new FakeWaveBackend;
    return *backend;
}

int SessionOf(const WaveDevice* device) { return TheFake().SessionOf(device); }

// Builds the accept function behind AcceptOutputOnly and AcceptInputOnly. A format passes only if
// it is consistent PCM, mono, and its (bits, rate) pair is in the list, so a stereo format is
// refused even when its pair is listed.
std::function<bool(const WAVEFORMATEX&)> OnlyThese(std::vector<std::pair<WORD, DWORD>> accepted) {
    return [accepted = std::move(accepted)](const WAVEFORMATEX& f) {
        if (!IsConsistentPcm(f) || f.nChannels != 1) return false;
        return std::find(accepted.begin(), accepted.end(), std::make_pair(f.wBitsPerSample, f.nSamplesPerSec)) !=
               accepted.end();
    };
}

} // namespace

WaveBackend& FakeBackend() { return TheFake(); }

} // namespace detail

FakeWaveDevice& FakeWave() {
    static auto* fake = new FakeWaveDevice;
    return *fake;
}

void FakeWaveDevice::Reset() {
    acceptsOutput = nullptr;
    acceptsInput = nullptr;
    // After Reset there is one device in each direction and Manual timing, so blocks finish only
    // through CompleteOutput and Record. positionUnit 0 makes PositionUnit return the unit asked
    // for.
    outputDevices = 1;
    inputDevices = 1;
    synchronous = false;
    maxFormatSize = sizeof(WAVEFORMATEX);
    outputTiming = FakeTiming::Manual;
    inputTiming = FakeTiming::Manual;
    postOnReset = true;
    recordSource = nullptr;
    positionUnit = 0;
    script_.clear();
    always_.clear();
    outputOpens.clear();
    inputOpens.clear();
    outputSessions.clear();
    calls.clear();
    detail::TheFake().ForgetSessions();
}

void FakeWaveDevice::AcceptOutputOnly(std::vector<std::pair<WORD, DWORD>> bitsAndRates) {
    acceptsOutput = detail::OnlyThese(std::move(bitsAndRates));
}

void FakeWaveDevice::AcceptInputOnly(std::vector<std::pair<WORD, DWORD>> bitsAndRates) {
    acceptsInput = detail::OnlyThese(std::move(bitsAndRates));
}

// Results are appended to whatever is already queued for that call, and one is used per call, in
// order.
void FakeWaveDevice::Script(WaveCall call, std::vector<MMRESULT> results) {
    auto& queue = script_[call];
    queue.insert(queue.end(), results.begin(), results.end());
}

void FakeWaveDevice::FailNext(WaveCall call, MMRESULT result, int times) {
    Script(call, std::vector<MMRESULT>(static_cast<std::size_t>(times > 0 ? times : 0), result));
}

void FakeWaveDevice::FailAlways(WaveCall call, MMRESULT result) {
    // A nonzero result fails the call every time until FailAlways is called again with zero, which
    // removes it.
    if (result) {
        always_[call] = result;
    } else {
        always_.erase(call);
    }
}

MMRESULT FakeWaveDevice::TakeScripted(WaveCall call) {
    MMRESULT result = MMSYSERR_NOERROR;
    // A FailAlways result wins over the script and leaves the script untouched; with neither, the
    // call succeeds.
    if (auto it = always_.find(call); it != always_.end()) {
        result = it->second;
    } else if (auto q = script_.find(call); q != script_.end() && !q->second.empty()) {
        result = q->second.front();
        q->second.pop_front();
    }
    if (call != WaveCall::OutOpen && call != WaveCall::InOpen) calls.emplace_back(call, result);
    return result;
}

// Completes queued output blocks on the open output devices in open order and returns how many. It
// stops after blocks in total, or finishes every block when blocks is negative. It walks a copy of
// the device list, so changes to the list during completion do not disturb the loop.
int FakeWaveDevice::CompleteOutput(int blocks) {
    int done = 0;
    for (detail::WaveDevice* device : std::vector<detail::WaveDevice*>(detail::OpenFakeDevices())) {
        if (device->input) continue;
        while (!device->queue.empty() && (blocks < 0 || done < blocks)) {
            detail::CompleteHead(*device);
            ++done;
        }
    }
    return done;
}

// Hands out up to buffers recorded buffers in total, to the open input devices in open order, each
// filled with bytes as clamped by RecordHead. Devices that are not started or have no buffers are
// skipped.
int FakeWaveDevice::Record(int buffers, DWORD bytes) {
    int done = 0;
    for (detail::WaveDevice* device : std::vector<detail::WaveDevice*>(detail::OpenFakeDevices())) {
        if (!device->input) continue;
        // Open sets a FakeEngine as the engine of every fake device, so the downcast holds.
        auto* engine = static_cast<detail::FakeEngine*>(device->engine.get());
        while (done < buffers && engine->RecordHead(bytes)) ++done;
    }
    return done;
}

int FakeWaveDevice::QueuedOutputBlocks() const {
    int n = 0;
    for (const detail::WaveDevice* d : detail::OpenFakeDevices()) n += d->input ? 0 : static_cast<int>(d->queue.size());
    return n;
}

int FakeWaveDevice::QueuedInputBuffers() const {
    int n = 0;
    for (const detail::WaveDevice* d : detail::OpenFakeDevices()) n += d->input ? static_cast<int>(d->queue.size()) : 0;
    return n;
}

int FakeWaveDevice::OpenDevices() const { return static_cast<int>(detail::OpenFakeDevices().size()); }

} // namespace plat
