// The player's data side: conversion, staging, queueing blocks, and the waits for the device.
#include "player/WavePlayer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "plat/message_queue.h"
#include "player/DispatchPendingMessages.h"

// The conversion buffer of kConversionBufferSize bytes is allocated on first need; if that fails,
// the plan falls back to sending the bytes unconverted.
CPlayConversion CWavePlayer::PlanForDevice(std::uint32_t bytes) {
    CPlayConversion plan = PlanConversion(bytes, m_sourceRate, m_format, kConversionBufferSize);
    if (plan.Converts() && !m_conversion) m_conversion = new (std::nothrow) std::int16_t[kConversionBufferSize / 2];
    if (plan.Converts() && !m_conversion) plan = CPlayConversion{false, false, bytes, 0};
    return plan;
}

int CWavePlayer::CountFreeSlots() const {
    int n = 0;
    for (int i = 0; i < kBlockCount; ++i) n += m_slots[i].free ? 1 : 0;
    return n;
}

CPlayBlock* CWavePlayer::FindFreeSlot() {
    for (int i = 0; i < kBlockCount; ++i) {
        if (m_slots[i].free) return &m_slots[i];
    }
    return nullptr;
}

plat::BOOL CWavePlayer::QueueSlot(CPlayBlock* slot) {
    plat::WAVEHDR& h = slot->header;
    // Flags are cleared because slot headers are reused from block to block.
    h.dwFlags = 0;
    // On failure the slot stays free and no sequence number is used up.
    if (plat::waveOutPrepareHeader(m_device, &h, sizeof h) != plat::MMSYSERR_NOERROR) return plat::FALSE;
    if (plat::waveOutWrite(m_device, &h, sizeof h) != plat::MMSYSERR_NOERROR) {
        plat::waveOutUnprepareHeader(m_device, &h, sizeof h);
        return plat::FALSE;
    }
    // The first block into an empty queue starts the stall clock.
    if (m_queued == 0) m_progressTick = plat::GetTickCount();
    slot->free = false;
    slot->sequence = m_nextSequence++;
    ++m_queued;
    return plat::TRUE;
}

plat::BOOL CWavePlayer::IsStalled() const {
    // Unsigned subtraction keeps the elapsed time correct across a wrap of the tick count.
    return m_queued > 0 && plat::GetTickCount() - m_progressTick >= m_stallTimeoutMs ? plat::TRUE : plat::FALSE;
}

int CWavePlayer::Write(const void* data, std::uint16_t bytes) {
    const bool flush = data == nullptr;
    // A flush must carry 0 bytes, and data must fit in one block and hold whole 16-bit samples.
    if ((flush && bytes != 0) || bytes > kBlockSize || bytes % 2 != 0) return kPlaybackFailed;
    if (Open() != kOk || !m_staging) return kPlaybackFailed;
    // With every block queued, a stalled device means failure, and otherwise the caller offers the
    // bytes again later.
    const int busy = IsStalled() ? kPlaybackFailed : kAllBlocksQueued;
    if (m_queued >= kBlockCount) return busy;

    // Take nothing unless every block these bytes complete can be queued now: the caller offers the same
    // bytes again after a 50, so a part taken before would be played twice.
    const CPlayConversion plan = PlanForDevice(bytes);
    // For example, 4096 bytes at 8 kHz played at 44100 Hz 16-bit become 11264 samples, 22528
    // bytes; with nothing staged that fills 5 blocks and leaves 2048 bytes staged.
    const int blocks = flush ? (m_staged > 0 ? 1 : 0) : (m_staged + static_cast<int>(plan.bytes)) / kBlockSize;
    if (blocks > CountFreeSlots()) return busy;

    const std::uint8_t* out = static_cast<const std::uint8_t*>(data);
    if (plan.Converts()) {
        ConvertSamples(data, bytes, plan, m_format, m_conversion);
        out = reinterpret_cast<const std::uint8_t*>(m_conversion);
    }
    std::uint32_t left = plan.bytes;
    const auto stage = [&] {
        // Copies as much of the remaining output as still fits in the staging buffer.
        const std::uint32_t take = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(kBlockSize - m_staged));
        if (take) std::memcpy(m_staging + m_staged, out, take);
        m_staged += static_cast<int>(take);
        out += take;
        left -= take;
    };
    stage();
    bool refused = false;
    while (m_staged > 0 && (flush || m_staged == kBlockSize)) {
        // The check above guarantees a free slot for each block this loop queues, since a refused
        // slot stays free.
        CPlayBlock* slot = FindFreeSlot();
        std::memcpy(slot->header.lpData, m_staging, static_cast<std::size_t>(m_staged));
        slot->header.dwBufferLength = static_cast<plat::DWORD>(m_staged);
        m_staged = 0;
        stage();
        if (!QueueSlot(slot)) refused = true; // that block's bytes are lost
        // A flush queues only the one shorter block.
        if (flush) break;
    }
    return refused ? kPlaybackFailed : kOk;
}

void CWavePlayer::Flush(plat::BOOL send) {
    if (send && m_staged != 0) {
        int result = Write(nullptr, 0);
        while (result == kAllBlocksQueued && WaitForCompletion(m_stallTimeoutMs)) result = Write(nullptr, 0);
        // A tail that cannot go now must not open the next playback.
        if (result != kOk) m_staged = 0;
        return;
    }
    m_staged = 0;
}

plat::BOOL CWavePlayer::IsDrained() {
    if (!m_open || !m_device || m_queued == 0) return plat::TRUE;
    return IsStalled();
}

plat::BOOL CWavePlayer::Drain() {
    while (!IsDrained()) {
        // For example, with the last progress 1500 ms ago and a 2000 ms timeout, the wait is 500
        // ms; once past the deadline it is 1 ms.
        const plat::DWORD waited = plat::GetTickCount() - m_progressTick;
        const plat::DWORD left = waited < m_stallTimeoutMs ? m_stallTimeoutMs - waited : 1;
        if (!WaitAndDispatchMessages(left)) return plat::FALSE;
    }
    return plat::TRUE;
}

plat::BOOL CWavePlayer::WaitForCompletion(plat::DWORD timeoutMs) {
    // Counting completions catches a returned block even if the queue was refilled in the
    // meantime.
    const std::uint32_t seen = m_completions;
    const plat::DWORD start = plat::GetTickCount();
    while (m_queued > 0 && m_completions == seen) {
        const plat::DWORD elapsed = plat::GetTickCount() - start;
        if (elapsed >= timeoutMs) break;
        if (!WaitAndDispatchMessages(timeoutMs - elapsed)) return plat::FALSE;
    }
    return plat::TRUE;
}
