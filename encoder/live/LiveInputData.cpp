// The recorded buffers as the run takes them: one at a time in place (8-bit input widened into the unit
// buffer), given back after coding, and the ring's fill as the statistics show it.
#include <cstdio>
#include <cstring>

#include "core/StringIds.h"
#include "live/LiveInput.h"

std::uint32_t CLiveInput::EndShort(std::uint32_t messageId) {
    if (m_bufferTaken) {
        Report(messageId);
        m_cutShort = true;
    } else {
        // Nothing was handed out: the source fails, and with it the run, so that a file without a sound
        // replaces nothing under the destination's name.
        Fail(messageId);
    }
    m_endOfData = plat::TRUE;
    return 0;
}

std::uint32_t CLiveInput::FetchBuffer(plat::BYTE** data) {
    *data = nullptr;
    if (m_blockBytes == 0) return EndShort(IDS_LIVE_READ_ERROR);
    if (m_currentSlot != nullptr || m_functions.getRecordedData == nullptr) {
        m_endOfData = plat::TRUE;
        return 0;
    }
    if (!m_functions.getRecordedData(&m_currentSlot)) {
        m_currentSlot = nullptr;
        return EndShort(IDS_LIVE_NOT_REAL_TIME);
    }
    if (m_currentSlot == nullptr) {
        m_endOfData = plat::TRUE;
        return 0;
    }
    if (m_currentSlot->state != RECSLOT_FILLED) {
        m_currentSlot = nullptr;
        return EndShort(IDS_LIVE_READ_ERROR);
    }
    *data = m_currentSlot->data;
    m_currentSlot->state = RECSLOT_IN_USE;
    m_bufferTaken = true;
    // A part-filled buffer: the bytes recorded, in whole codec blocks (the plug-in zeroed the rest).
    const std::uint32_t recorded = m_currentSlot->bytes;
    if (recorded == 0 || recorded >= m_blockBytes) return m_blockBytes;
    return std::min(m_blockBytes, (recorded + m_frameBytes - 1) / m_frameBytes * m_frameBytes);
}

int CLiveInput::GetData(std::int16_t** samples) {
    plat::BYTE* data = nullptr;
    if (m_bits == 16) {
        const std::uint32_t bytes = FetchBuffer(&data);
        *samples = reinterpret_cast<std::int16_t*>(data);
        return data == nullptr ? 0 : static_cast<int>(bytes / 2);
    }
    if (m_bits != 8) return -1;
    const std::uint32_t bytes = FetchBuffer(&data);
    if (data == nullptr) {
        *samples = nullptr;
        return 0;
    }
    if (!GrowBuffer(m_unitBuffer, m_unitBufferCapacity, 2 * static_cast<std::int64_t>(m_blockBytes))) {
        Report(IDS_NO_MEMORY);
        return -1;
    }
    auto* out = reinterpret_cast<std::int16_t*>(m_unitBuffer.get());
    for (std::uint32_t i = 0; i < bytes; ++i) out[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
    std::memset(out + bytes, 0, 2 * static_cast<std::size_t>(m_blockBytes - bytes));
    *samples = out;
    return static_cast<int>(bytes);
}

void CLiveInput::ReleaseBuffer() {
    if (m_currentSlot != nullptr) m_currentSlot->state = RECSLOT_FREE;
    m_currentSlot = nullptr;
}

void CLiveInput::DestroyRecorder() {
    // The slot pointers die with the recorder.
    m_currentSlot = nullptr;
    m_recorderHeld = false;
    if (m_functions.destroyRecorder) m_functions.destroyRecorder();
}

void CLiveInput::FormatBuffersInUse(std::string& text) {
    const int ratio = m_functions.getBusyBuffersRatio ? m_functions.getBusyBuffersRatio() : 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%3d%%", ratio);
    text = buffer;
}
