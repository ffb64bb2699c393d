// The player's device side: opening with the format fallbacks, completions, reset and close.
#include "player/WavePlayer.h"

#include <new>

#include "plat/message_queue.h"
#include "player/DispatchPendingMessages.h"
#include "player/InternalWindow.h"

namespace {

// Reset waits at most this long in total for the device to return its blocks.
constexpr plat::DWORD kResetWaitMs = 50;
// Close retries this many times while the device still reports that it is playing.
constexpr int kCloseTries = 5;

// Tried in this order, each once, while the device answers "bad format".
struct Fallback {
    plat::WORD bits;
    plat::DWORD rate;
};
// These are tried only after the first attempt, made with the current format, was refused as a bad
// format.
constexpr Fallback kFallbacks[] = {{16, 8000}, {8, 8000}, {16, 11025}, {8, 11025}};

} // namespace

CWavePlayer::CWavePlayer(CInternalWindow* owner)
        : m_owner(owner), m_staging(new (std::nothrow) std::uint8_t[kBlockSize]) {}

// Close comes first, so the device has given back every header before the block memory it points
// into is freed.
CWavePlayer::~CWavePlayer() {
    Close();
    ReleaseSlots();
    delete[] m_conversion;
    delete[] m_staging;
}

plat::HWND CWavePlayer::GetOwnerHandle() const { return m_owner ? m_owner->GetHandle() : nullptr; }

int CWavePlayer::OpenDevice() {
    // With CALLBACK_WINDOW the device posts its completions to the internal window's handle.
    const auto callback = reinterpret_cast<plat::DWORD_PTR>(GetOwnerHandle());
    plat::HWAVEOUT device = nullptr;
    plat::MMRESULT result =
        plat::waveOutOpen(&device, plat::WAVE_MAPPER, &m_format.GetRecord(), callback, 0, plat::CALLBACK_WINDOW);
    // Each fallback overwrites m_format, so after the loop the format is the one that opened the
    // device, or the last one tried.
    for (const Fallback& f : kFallbacks) {
        if (result != plat::WAVERR_BADFORMAT) break;
        m_format.Set(f.bits, f.rate);
        result =
            plat::waveOutOpen(&device, plat::WAVE_MAPPER, &m_format.GetRecord(), callback, 0, plat::CALLBACK_WINDOW);
    }
    switch (result) {
    case plat::MMSYSERR_NOERROR:
        m_device = device;
        return kOk;
    case plat::MMSYSERR_BADDEVICEID:
    case plat::MMSYSERR_ALLOCATED:
    case plat::WAVERR_BADFORMAT:
    case plat::WAVERR_SYNC:
        return kUnavailable;
    default:
        return kNoMemory;
    }
}

plat::BOOL CWavePlayer::AllocateSlots() {
    // Slots and block memory persist across Close and are reused when the device is opened again.
    if (!m_slots) m_slots = new (std::nothrow) CPlayBlock[kBlockCount];
    if (!m_blockMemory) m_blockMemory = new (std::nothrow) std::uint8_t[kBlockCount * kBlockSize];
    if (m_slots && m_blockMemory) return plat::TRUE;
    // A half-done allocation is released so that both pointers are null together.
    ReleaseSlots();
    return plat::FALSE;
}

void CWavePlayer::ReleaseSlots() {
    delete[] m_slots;
    delete[] m_blockMemory;
    m_slots = nullptr;
    m_blockMemory = nullptr;
}

int CWavePlayer::Open() {
    if (m_open) return kOk;
    // Without a window the device's completions would reach nobody and playback would stall for good.
    if (!GetOwnerHandle()) return kNoMemory;
    m_lastFinished = 0;
    m_nextSequence = 0;
    if (const int result = OpenDevice(); result != kOk) return result;
    // The player is registered before any block can be queued, so the window can hand back every
    // completion.
    m_owner->SetPlayer(this);
    if (!AllocateSlots()) {
        plat::waveOutClose(m_device);
        m_device = nullptr;
        m_owner->SetPlayer(nullptr);
        return kNoMemory;
    }
    // Each slot's header points at its own 4096 bytes of the shared block memory and carries this
    // player in dwUser.
    for (int i = 0; i < kBlockCount; ++i) {
        CPlayBlock& slot = m_slots[i];
        slot.header = plat::WAVEHDR{};
        slot.header.lpData = reinterpret_cast<char*>(m_blockMemory + i * kBlockSize);
        slot.header.dwUser = reinterpret_cast<plat::DWORD_PTR>(this);
        slot.free = true;
        slot.sequence = 0;
    }
    m_queued = 0;
    m_open = true;
    return kOk;
}

void CWavePlayer::SetSourceRate(int rate) {
    if (rate <= 0) return;
    m_sourceRate = rate;
    m_format.SetRate(static_cast<plat::DWORD>(rate));
}

void CWavePlayer::OnBufferDone(plat::HWAVEOUT device, plat::WAVEHDR* slot) {
    // Only a block this session queued and the device has let go of may be taken back.
    if (!device || device != m_device || !m_open || !slot || (slot->dwFlags & plat::WHDR_INQUEUE)) return;
    CPlayBlock* block = nullptr;
    for (int i = 0; i < kBlockCount && !block; ++i) {
        if (&m_slots[i].header == slot) block = &m_slots[i];
    }
    // A slot already free means a duplicate completion, and it is ignored so m_queued is not
    // counted down twice.
    if (!block || block->free) return;
    plat::waveOutUnprepareHeader(m_device, slot, sizeof *slot);
    block->free = true;
    --m_queued;
    m_lastFinished = block->sequence;
    ++m_completions;
    // A returned block restarts the stall clock that IsStalled measures.
    m_progressTick = plat::GetTickCount();
}

void CWavePlayer::Reset() {
    if (!m_open) return;
    // The reset makes the device return every queued block; the returns arrive as messages that
    // OnBufferDone handles during the dispatch below.
    if (m_device) plat::waveOutReset(m_device);
    // The returned blocks arrive as messages; wait for them a short while, blocking on the event loop.
    const plat::DWORD start = plat::GetTickCount();
    while (m_queued != 0) {
        const plat::DWORD elapsed = plat::GetTickCount() - start;
        // For example, if 20 ms have already passed, the next wait is at most 30 ms.
        if (elapsed >= kResetWaitMs) break;
        if (!WaitAndDispatchMessages(kResetWaitMs - elapsed)) break;
    }
    // Blocks not returned in time are unprepared and freed anyway, so no slot stays taken after
    // the reset.
    for (int i = 0; i < kBlockCount; ++i) {
        CPlayBlock& slot = m_slots[i];
        if (slot.free) continue;
        if (m_device) plat::waveOutUnprepareHeader(m_device, &slot.header, sizeof slot.header);
        slot.free = true;
    }
    m_queued = 0;
}

void CWavePlayer::Close() {
    Reset();
    if (m_device) {
        for (int i = 0; i < kCloseTries; ++i) {
            // A device still playing is reset and closed again; the handle is dropped after the
            // last try whatever the result.
            if (plat::waveOutClose(m_device) != plat::WAVERR_STILLPLAYING) break;
            plat::waveOutReset(m_device);
        }
        m_device = nullptr;
    }
    // The window is detached only if it still points at this player.
    if (m_owner && m_owner->GetPlayer() == this) m_owner->SetPlayer(nullptr);
    m_open = false;
}

void CWavePlayer::Pause() {
    if (m_device) plat::waveOutPause(m_device);
}

void CWavePlayer::Restart() {
    if (!m_device) return;
    plat::waveOutRestart(m_device);
    m_progressTick = plat::GetTickCount();
}
