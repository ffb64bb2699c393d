// The wave-out player: takes 16-bit signed mono PCM at a source rate, converts it to the format the default
// wave-output device accepted, gathers it into blocks of 4096 bytes and keeps up to 30 of them queued. The
// device's completions come back as MM_WOM_DONE through the internal-messages window.
#pragma once

#include <cstdint>

#include "plat/types.h"
#include "plat/wave.h"
#include "player/PlayBlock.h"
#include "player/PlayConversion.h"
#include "player/PlayFormat.h"

class CInternalWindow;

class CWavePlayer {
public:
    static constexpr int kBlockSize = 4096;
    static constexpr int kBlockCount = 30;
    static constexpr int kConversionBufferSize = 32000;

    // Results of Open.
    static constexpr int kOk = 0;
    static constexpr int kNoMemory = 2;     // lack of memory, no window to notify, or any other device failure
    static constexpr int kUnavailable = 50; // the device is busy, missing or synchronous, or takes no format tried
    // Results of Write (besides kOk).
    static constexpr int kAllBlocksQueued = 50; // nothing taken: offer the same bytes again once a block came back
    static constexpr int kPlaybackFailed = 51;  // the device could not be opened, refused a block, stopped
                                                // returning blocks, or the call was malformed; stop offering

    // How long the device may keep every queued block without returning one before it counts as stalled.
    static constexpr plat::DWORD kDefaultStallTimeoutMs = 2000;

    // owner: the window that receives the device's completions; kept for the player's life.
    explicit CWavePlayer(CInternalWindow* owner);
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;
    // Close, then the buffers go.
    ~CWavePlayer();

    // Opens the default device (kOk also when it was open already). Sequence numbers restart at 0.
    int Open();
    plat::BOOL IsOpen() const { return m_open ? plat::TRUE : plat::FALSE; }
    // Rate of the PCM given to Write; the format asked of the device follows at the next Open.
    void SetSourceRate(int rate);
    int GetSourceRate() const { return m_sourceRate; }

    // bytes of 16-bit PCM at the source rate, at most kBlockSize; opens the device when needed. kOk: the bytes
    // were taken (staged, and every block they completed queued). null data with 0 bytes queues what is
    // staged as one last, shorter block.
    int Write(const void* data, std::uint16_t bytes);
    // send TRUE: the staged bytes go to the device as a last, shorter block (waiting for a free block when all
    // are queued); FALSE: they are dropped.
    void Flush(plat::BOOL send);
    // TRUE when nothing is queued any more (or the device stalled, or none is open).
    plat::BOOL IsDrained();
    // Waits on the event loop, dispatching messages, until IsDrained. FALSE when the program is quitting
    // (the quit message is posted again).
    plat::BOOL Drain();
    // Waits on the event loop, dispatching messages, until a block comes back, nothing is queued, or timeoutMs
    // pass. FALSE when the program is quitting (the quit message is posted again).
    plat::BOOL WaitForCompletion(plat::DWORD timeoutMs);
    // Stops playback (every queued block comes back), closes the device, detaches from the window.
    void Close();
    void Pause();
    void Restart();
    // Takes into format what the player's profile file asks for: its "SamplingRate" for an 8 kHz source,
    // and its "BitsPerSample" when 8 or 16. The file is the one the system profile's "ini" key of
    // "QDPlayer" names, "qd.ini" when it names none.
    void ReadPlayerIniFormat(CPlayFormat& format) const;

    // One MM_WOM_DONE: the device handed the slot back. Completions of another device or of a slot that is
    // not queued change nothing.
    void OnBufferDone(plat::HWAVEOUT device, plat::WAVEHDR* slot);

    int GetQueuedCount() const { return m_queued; }
    plat::BOOL HasFreeBlock() const { return m_queued < kBlockCount ? plat::TRUE : plat::FALSE; }
    int GetStagedBytes() const { return m_staged; }
    // Sequence number of the block the device returned last, and of the next block to be queued (0 after Open).
    std::uint32_t GetLastFinished() const { return m_lastFinished; }
    std::uint32_t GetNextSequence() const { return m_nextSequence; }
    const CPlayFormat& GetFormat() const { return m_format; }
    plat::HWAVEOUT GetDevice() const { return m_device; }
    void SetStallTimeout(plat::DWORD ms) { m_stallTimeoutMs = ms; }

private:
    int OpenDevice();
    plat::BOOL AllocateSlots();
    void ReleaseSlots();
    void Reset();
    plat::HWND GetOwnerHandle() const;
    int CountFreeSlots() const;
    CPlayBlock* FindFreeSlot();
    plat::BOOL QueueSlot(CPlayBlock* slot);
    plat::BOOL IsStalled() const;
    // How the next bytes of PCM reach the device; allocates the conversion buffer on first need.
    CPlayConversion PlanForDevice(std::uint32_t bytes);

    CInternalWindow* m_owner;
    CPlayFormat m_format;
    CPlayBlock* m_slots = nullptr;
    std::uint8_t* m_blockMemory = nullptr;
    plat::HWAVEOUT m_device = nullptr;
    int m_queued = 0;
    bool m_open = false;
    std::int16_t* m_conversion = nullptr;
    std::uint32_t m_lastFinished = 0;
    std::uint32_t m_nextSequence = 0;
    std::uint8_t* m_staging = nullptr;
    int m_staged = 0;
    int m_sourceRate = 8000;
    std::uint32_t m_completions = 0; // blocks returned since construction
    plat::DWORD m_progressTick = 0;  // when a block last came back, or playback began
    plat::DWORD m_stallTimeoutMs = kDefaultStallTimeoutMs;
};
