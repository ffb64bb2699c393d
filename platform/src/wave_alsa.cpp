// Wave audio on ALSA. Formats are checked exactly (no resampling by ALSA), so that callers' own fallbacks
// happen. Nothing blocks: the poll descriptors are watched by socket notifiers on the UI thread's event
// loop, and completions are posted as window messages from there.
#include <alsa/asoundlib.h>
#include <poll.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "wave_device.h"

namespace plat::detail {
namespace {

// ALSA reports its own failures on standard error; ours are result codes.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::string DeviceName() {
    // Installs the silent handler once, on first use, before the first open made through this
    // file.
    static const bool quiet = (snd_lib_error_set_handler(QuietAlsaError), true);
    (void)quiet;
    const char* env = std::getenv("QD_ALSA_DEVICE");
    // An empty QD_ALSA_DEVICE counts as unset.
    return env && *env ? env : "default";
}

MMRESULT MapOpenError(int err) {
    // ALSA returns negated errno values, so -ENOENT maps to a bad device id.
    switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return MMSYSERR_BADDEVICEID;
    case EBUSY:
    case EAGAIN:
        return MMSYSERR_ALLOCATED;
    case ENOMEM:
        return MMSYSERR_NOMEM;
    default:
        return MMSYSERR_ERROR;
    }
}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct Geometry {
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
};

// Sets exactly the asked format; anything the device would only take through conversion is refused.
MMRESULT Configure(snd_pcm_t* pcm, const WAVEFORMATEX& f, Geometry* geometry) {
    if (!IsConsistentPcm(f)) return WAVERR_BADFORMAT;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0) return MMSYSERR_ERROR;
    // Resampling is off, so a rate the hardware lacks fails set_rate below instead of being
    // converted.
    snd_pcm_hw_params_set_rate_resample(pcm, hw, 0);
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return MMSYSERR_ERROR;
    // 8-bit wave data is unsigned; 16-bit is signed little-endian.
    const snd_pcm_format_t format = f.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_hw_params_set_format(pcm, hw, format) < 0) return WAVERR_BADFORMAT;
    if (snd_pcm_hw_params_set_channels(pcm, hw, f.nChannels) < 0) return WAVERR_BADFORMAT;
    if (snd_pcm_hw_params_set_rate(pcm, hw, f.nSamplesPerSec, 0) < 0) return WAVERR_BADFORMAT;
    // Asks for about half a second of buffer in 50 ms periods. ALSA may round these, so the frame
    // sizes it actually set are read back after hw_params.
    unsigned bufferUs = 500000, periodUs = 50000;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
    if (snd_pcm_hw_params(pcm, hw) < 0) return WAVERR_BADFORMAT;
    snd_pcm_hw_params_get_period_size(hw, &geometry->period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &geometry->buffer);

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm, sw) < 0) return MMSYSERR_ERROR;
    // Poll reports ready once at least a period of room or data is there.
    snd_pcm_sw_params_set_avail_min(pcm, sw, geometry->period);
    // Started explicitly, so that a short last block plays too.
    snd_pcm_sw_params_set_start_threshold(pcm, sw, geometry->buffer);
    // Playback stops with an xrun once the whole buffer has emptied, which Reap treats as every
    // written frame played.
    snd_pcm_sw_params_set_stop_threshold(pcm, sw, geometry->buffer);
    if (snd_pcm_sw_params(pcm, sw) < 0) return MMSYSERR_ERROR;
    return MMSYSERR_NOERROR;
}

// Watches the PCM's poll descriptors on the event loop and calls back when the device wants service.
class PollWatch {
public:
    template <typename F>
    PollWatch(snd_pcm_t* pcm, F onReady) : pcm_(pcm) {
        const int count = snd_pcm_poll_descriptors_count(pcm);
        fds_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        if (!fds_.empty()) snd_pcm_poll_descriptors(pcm, fds_.data(), static_cast<unsigned>(fds_.size()));
        for (const pollfd& p : fds_) {
            if (p.events & POLLIN) Add(p.fd, QSocketNotifier::Read, onReady);
            if (p.events & POLLOUT) Add(p.fd, QSocketNotifier::Write, onReady);
        }
    }
    // Notifiers stay in place; only their enabled state changes.
    void Enable(bool on) {
        for (auto& n : notifiers_) n->setEnabled(on);
    }
    // The device's own view of the descriptors' state (plug-ins translate it).
    unsigned short Events() {
        // Polls with a zero timeout, so it never waits; a poll error reports no events.
        for (pollfd& p : fds_) p.revents = 0;
        if (fds_.empty() || poll(fds_.data(), static_cast<nfds_t>(fds_.size()), 0) < 0) return 0;
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds_.data(), static_cast<unsigned>(fds_.size()), &revents);
        return revents;
    }

private:
    template <typename F>
    void Add(int fd, QSocketNotifier::Type type, F onReady) {
        auto n = std::make_unique<QSocketNotifier>(fd, type);
        // Each connection holds its own copy of onReady.
        QObject::connect(n.get(), &QSocketNotifier::activated, [onReady] { onReady(); });
        notifiers_.push_back(std::move(n));
    }

    snd_pcm_t* pcm_;
    std::vector<pollfd> fds_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

class AlsaOutput : public WaveEngine {
public:
    AlsaOutput(WaveDevice& device, Pcm pcm, Geometry geometry)
            : device_(device), pcm_(std::move(pcm)), geometry_(geometry), watch_(pcm_.get(), [this] { Service(); }) {
        watch_.Enable(false);
        // Fires once per arming and runs Service, which rearms it when needed.
        drainTimer_.setSingleShot(true);
        QObject::connect(&drainTimer_, &QTimer::timeout, [this] { Service(); });
    }
    // Drops pending frames before pcm_ closes the PCM.
    ~AlsaOutput() override { snd_pcm_drop(pcm_.get()); }

    void BlockQueued() override { Service(); }

    // Stops both wake-ups, discards what ALSA holds and prepares the PCM for new writes;
    // ResetDevice then completes every queued block.
    void Reset() override {
        drainTimer_.stop();
        watch_.Enable(false);
        snd_pcm_drop(pcm_.get());
        snd_pcm_prepare(pcm_.get());
        alsaPaused_ = false;
    }

    MMRESULT Pause() override {
        // Only a running stream is paused in ALSA; otherwise stopping the wake-ups is enough. If
        // ALSA refuses, the device stays unpaused.
        if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING) {
            if (snd_pcm_pause(pcm_.get(), 1) < 0) return MMSYSERR_NOTSUPPORTED;
            alsaPaused_ = true;
        }
        drainTimer_.stop();
        watch_.Enable(false);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Restart() override {
        // Unpauses ALSA only if Pause did, and clears device_.paused before Service, which does
        // nothing while it is set.
        if (alsaPaused_ && snd_pcm_pause(pcm_.get(), 0) < 0) return MMSYSERR_ERROR;
        alsaPaused_ = false;
        device_.paused = false;
        Service();
        return MMSYSERR_NOERROR;
    }

private:
    // Bytes per frame, never 0, so the divisions below stay defined.
    DWORD Align() const { return device_.format.nBlockAlign ? device_.format.nBlockAlign : 1; }

    // One pass: read descriptor state, write what fits, complete what has played, then choose the
    // next wake-up.
    void Service() {
        if (device_.paused) return;
        watch_.Events();
        Feed();
        Reap();
        Watch();
    }

    // Returns the first block with whole frames left to write. A block with less than a frame left
    // is closed here, its end set to the current frame count: a 3-byte block at 4 bytes a frame
    // finishes without anything written.
    QueuedBlock* FirstUnwritten() {
        for (QueuedBlock& b : device_.queue) {
            if (b.done < b.header->dwBufferLength / Align() * Align()) return &b;
            if (b.done < b.header->dwBufferLength) {
                b.done = b.header->dwBufferLength; // a trailing part-frame is never played
                b.end = written_;
            }
        }
        return nullptr;
    }

    void Feed() {
        snd_pcm_t* pcm = pcm_.get();
        bool full = false;
        while (QueuedBlock* b = FirstUnwritten()) {
            // Free frames in the buffer; a negative value is an error that Recover clears before
            // one retry.
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
            if (avail < 0) {
                Recover(static_cast<int>(avail));
                avail = snd_pcm_avail_update(pcm);
                if (avail < 0) break;
            }
            if (avail == 0) {
                full = true;
                break;
            }
            const std::uint64_t usable = b->header->dwBufferLength / Align() * Align();
            const auto left = static_cast<snd_pcm_uframes_t>((usable - b->done) / Align());
            // Writes at most the free room: with 1000 frames free and 4000 left, 1000 go now and
            // the rest on a later pass.
            const snd_pcm_uframes_t frames = std::min<snd_pcm_uframes_t>(left, static_cast<snd_pcm_uframes_t>(avail));
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm, b->header->lpData + b->done, frames);
            // The PCM is nonblocking, so EAGAIN means the buffer is full.
            if (n == -EAGAIN) {
                full = true;
                break;
            }
            if (n < 0) {
                Recover(static_cast<int>(n));
                // Recover moves started_ forward and the loop tries the same block again.
                continue;
            }
            // done counts bytes and written_ counts frames.
            b->done += static_cast<std::uint64_t>(n) * Align();
            written_ += static_cast<std::uint64_t>(n);
            // Once its whole frames are written the block counts as fully written, a trailing
            // part-frame included, and end is the frame count playback must reach for it to be
            // done.
            if (b->done >= usable) {
                b->done = b->header->dwBufferLength;
                b->end = written_;
            }
        }
        // Starts the stream by hand once frames have been written since the last start and either
        // the buffer is full or nothing is left to write, so a short final block need not fill the
        // buffer to play.
        if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && written_ > started_ && (full || !FirstUnwritten())) {
            snd_pcm_start(pcm);
            started_ = written_;
        }
    }

    // Completes, in order, the blocks the device has played.
    void Reap() {
        snd_pcm_t* pcm = pcm_.get();
        // played is a frame count; a fully written block is done once its end is at or below it.
        std::uint64_t played = written_;
        if (snd_pcm_state(pcm) == SND_PCM_STATE_XRUN) {
            snd_pcm_prepare(pcm); // ran dry: everything written has been played
            started_ = written_;
        } else if (snd_pcm_state(pcm) == SND_PCM_STATE_RUNNING) {
            snd_pcm_sframes_t delay = 0;
            // delay is the frames still ahead of the hardware: 10000 written with a delay of 3000
            // means 7000 played.
            if (snd_pcm_delay(pcm, &delay) == 0 && delay > 0) {
                played =
                    written_ > static_cast<std::uint64_t>(delay) ? written_ - static_cast<std::uint64_t>(delay) : 0;
            }
        } else if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED && written_ > started_) {
            // Prepared but not started: frames after started_ are written but not playing yet.
            played = started_;
        }
        played_ = played;
        while (!device_.queue.empty()) {
            const QueuedBlock& head = device_.queue.front();
            // Stops at the first block not fully written or not fully played, so completions keep
            // queue order.
            if (head.done < head.header->dwBufferLength || head.end > played) break;
            CompleteHead(device_);
        }
    }

    // Wants the descriptors while there is data to write, and a timer while only the device's buffer drains.
    void Watch() {
        const bool unwritten = FirstUnwritten() != nullptr;
        watch_.Enable(unwritten);
        // The timer is not needed when the descriptors will wake us or nothing is queued.
        if (unwritten || device_.queue.empty()) {
            drainTimer_.stop();
            return;
        }
        // Time until the head block's end plays: 4410 frames left at 44100 Hz arms the timer for
        // 105 ms.
        const std::uint64_t left = device_.queue.front().end > played_ ? device_.queue.front().end - played_ : 0;
        const DWORD rate = device_.format.nSamplesPerSec ? device_.format.nSamplesPerSec : 8000;
        drainTimer_.start(static_cast<int>(left * 1000 / rate) + 5);
    }

    void Recover(int err) {
        // If snd_pcm_recover fails, prepare resets the stream. started_ moves to written_ so
        // Feed's start condition counts only frames written afterwards.
        if (snd_pcm_recover(pcm_.get(), err, 1) < 0) snd_pcm_prepare(pcm_.get());
        started_ = written_;
    }

    WaveDevice& device_;
    Pcm pcm_;
    Geometry geometry_;
    PollWatch watch_;
    QTimer drainTimer_;
    std::uint64_t written_ = 0; // frames handed to ALSA
    std::uint64_t started_ = 0; // frames written when the device was last (re)started
    // Frames played as of the last Reap; Watch uses it to time the drain.
    std::uint64_t played_ = 0;
    // True only after snd_pcm_pause succeeded, so Restart unpauses ALSA only then.
    bool alsaPaused_ = false;
};

class AlsaInput : public WaveEngine {
public:
    AlsaInput(WaveDevice& device, Pcm pcm, Geometry geometry)
            : device_(device), pcm_(std::move(pcm)), geometry_(geometry), watch_(pcm_.get(), [this] { Service(); }) {
        watch_.Enable(false);
    }
    ~AlsaInput() override { snd_pcm_drop(pcm_.get()); }

    // Nothing to do when a buffer is queued; Service fills the head buffer as data arrives.
    void BlockQueued() override {}

    void Start() override {
        snd_pcm_t* pcm = pcm_.get();
        // A stream dropped by an earlier stop or reset must be prepared before it can start.
        if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED) snd_pcm_prepare(pcm);
        snd_pcm_start(pcm);
        watch_.Enable(true);
    }

    void Stop() override {
        // Reads what has already been captured into the head buffer before the rest is dropped.
        Service();
        watch_.Enable(false);
        snd_pcm_drop(pcm_.get());
    }

    void Reset() override {
        watch_.Enable(false);
        snd_pcm_drop(pcm_.get());
        // Only reset zeroes the position count; stop keeps it.
        recorded_ = 0;
    }

    std::uint64_t BytesRecorded() const override { return recorded_; }

private:
    void Service() {
        // Does nothing unless waveInStart ran. waveInStop clears started only after Stop returns,
        // so the Service call inside Stop still reads.
        if (!device_.started) return;
        watch_.Events();
        snd_pcm_t* pcm = pcm_.get();
        const DWORD align = device_.format.nBlockAlign ? device_.format.nBlockAlign : 1;
        // At most 64 reads per wake-up, so a stream that keeps producing cannot hold the event
        // loop indefinitely.
        for (int rounds = 0; rounds < 64; ++rounds) {
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm);
            if (avail < 0) {
                // After an overrun the stream is recovered, restarted and read again.
                if (snd_pcm_recover(pcm, static_cast<int>(avail), 1) < 0) snd_pcm_prepare(pcm);
                snd_pcm_start(pcm);
                continue;
            }
            if (avail == 0) break;
            char* target;
            snd_pcm_uframes_t frames;
            WAVEHDR* head = device_.queue.empty() ? nullptr : device_.queue.front().header;
            if (head) {
                target = head->lpData + head->dwBytesRecorded;
                // Room left in the head buffer, in whole frames.
                frames = (head->dwBufferLength - head->dwBytesRecorded) / align;
            } else {
                // No buffer queued: the sound is lost, as on any device with nowhere to put it.
                scratch_.resize(geometry_.period * align + align);
                target = scratch_.data();
                frames = geometry_.period ? geometry_.period : 1;
            }
            frames = std::min<snd_pcm_uframes_t>(frames, static_cast<snd_pcm_uframes_t>(avail));
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm, target, frames);
            if (n == -EAGAIN) break;
            if (n < 0) {
                if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) snd_pcm_prepare(pcm);
                snd_pcm_start(pcm);
                continue;
            }
            // recorded_ counts every captured byte, discarded ones too, so waveInGetPosition
            // includes them.
            recorded_ += static_cast<std::uint64_t>(n) * align;
            if (!head) continue;
            head->dwBytesRecorded += static_cast<DWORD>(n) * align;
            // The head is done once less than a frame of room remains: a 1001-byte buffer at 2
            // bytes a frame completes at 1000 bytes.
            if (head->dwBufferLength - head->dwBytesRecorded < align) CompleteHead(device_);
        }
    }

    WaveDevice& device_;
    Pcm pcm_;
    Geometry geometry_;
    PollWatch watch_;
    std::vector<char> scratch_;
    std::uint64_t recorded_ = 0;
};

class AlsaBackendImpl : public WaveBackend {
public:
    // Opened nonblocking, so the notifiers do the waiting. A query only checks that the format
    // configures, and the PCM closes when pcm goes out of scope.
    MMRESULT Open(WaveDevice& device, bool queryOnly) override {
        snd_pcm_t* raw = nullptr;
        const int err = snd_pcm_open(&raw, DeviceName().c_str(),
                                     device.input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (err < 0) return MapOpenError(err);
        Pcm pcm(raw);
        Geometry geometry;
        // On failure pcm closes the device on return.
        if (MMRESULT r = Configure(pcm.get(), device.format, &geometry)) return r;
        if (queryOnly) return MMSYSERR_NOERROR;
        if (device.input) {
            device.engine = std::make_unique<AlsaInput>(device, std::move(pcm), geometry);
        } else {
            device.engine = std::make_unique<AlsaOutput>(device, std::move(pcm), geometry);
        }
        return MMSYSERR_NOERROR;
    }

    // Only the mapper and device 0, in either direction.
    bool KnowsDevice(bool, UINT deviceId) override { return deviceId == WAVE_MAPPER || deviceId == 0; }
    UINT OutputDevices() override { return Probe(SND_PCM_STREAM_PLAYBACK); }
    UINT InputDevices() override { return Probe(SND_PCM_STREAM_CAPTURE); }

private:
    // One device: the configured one, when it exists (a busy device exists too).
    static UINT Probe(snd_pcm_stream_t stream) {
        snd_pcm_t* pcm = nullptr;
        const int err = snd_pcm_open(&pcm, DeviceName().c_str(), stream, SND_PCM_NONBLOCK);
        if (err == 0) snd_pcm_close(pcm);
        // EBUSY still counts as a device that exists.
        return err == 0 || err == -EBUSY ? 1 : 0;
    }
};

} // namespace

WaveBackend& AlsaBackend() {
    // Allocated once and never destroyed, like the device map.
    static auto* backend = new AlsaBackendImpl;
    return *backend;
}

} // namespace plat::detail
