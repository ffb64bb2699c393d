/*
 * Maps the file's byte position to progress columns, to milliseconds and to a formatted length or
 * position. Each conversion starts from m_position and the data start and end, and scales by the
 * codec ratio or the sample rate. Where a product could overflow, it divides before multiplying.
 * GetProgressPos uses the range that SetProgressRange last stored.
 */
#include <algorithm>
#include <cstdint>

#include "codecs/CodecDll.h"
#include "core/FormatTime.h"
#include "qdclip/ClipFile.h"
#include "sources/AudioFile.h"

void CAudioFile::SetProgressRange(int total, int columns) {
    m_progressColumns = columns;
    // A total of 0 stands for the whole data span.
    m_progressTotal = total != 0 ? total : m_dataEnd - m_dataStart;
}

int CAudioFile::GetProgressPos(int bytes) {
    const std::int64_t total = m_progressTotal;
    if (total == 0) return 0;
    std::int64_t scale = 1;
    // Scaling down by up to 1000 keeps at times columns small: a total of 50,000,000 gives scale
    // 100 and span 500,000, so byte 25,000,000 with 400 columns lands in column 200.
    if (total > 1000000) scale *= 10;
    if (total > 10000000) scale *= 10;
    if (total > 100000000) scale *= 10;
    std::int64_t at = bytes;
    if (at == 0) {
        at = static_cast<std::int64_t>(m_position) - m_dataStart;
        // Coded blocks gathered for the interleave group count as written.
        if (m_codec != nullptr && m_blockIndex != 0) {
            at += static_cast<std::int64_t>(m_codec->GetOutBlockBytes()) * m_blockIndex;
        }
    }
    const std::int64_t span = total / scale;
    const std::int64_t column = span != 0 ? at / scale * m_progressColumns / span : 0;
    // Clamped so that the data end stays in the last column.
    return static_cast<int>(std::min<std::int64_t>(column, m_progressColumns - 1));
}

unsigned CAudioFile::GetPositionMs() const {
    const std::int64_t played = static_cast<std::int64_t>(m_position) - m_dataStart;
    if (played <= 0 || m_sampleRate == 0) return 0;
    const auto b = static_cast<std::uint64_t>(played);
    const auto num = static_cast<std::uint64_t>(std::max(m_ratioNumerator, 1));
    const auto den = static_cast<std::uint64_t>(std::max(m_ratioDenominator, 1));
    // Played coded bytes become PCM bytes by the ratio; a 1/1 ratio leaves them unchanged.
    const std::uint64_t pcm = 999999999 / num < b ? b / den * num : b * num / den;
    std::uint64_t ms = pcm > 999999 ? pcm / m_sampleRate * 1000 : pcm * 1000 / m_sampleRate;
    // Bytes were timed as single samples, so 16-bit data halves the result: 88200 bytes at 44100
    // Hz give 2000, then 1000 ms.
    if (m_bits == 16) ms /= 2;
    return static_cast<unsigned>(ms);
}

void CAudioFile::FormatLength(std::string& out, plat::BOOL position) const {
    // Leaves out untouched for a file not found or already reported.
    if (m_state == kNotFound || m_state == kReported) return;
    std::int64_t hundredths = 0;
    if (IsCompressed() && m_compressedFile != nullptr) {
        hundredths = static_cast<std::int64_t>(m_compressedFile->GetDuration()) * 10;
        if (position && hundredths < 9999999) {
            const std::int64_t p = std::max<std::int64_t>(0, static_cast<std::int64_t>(m_position) - m_dataStart);
            const std::int64_t length = static_cast<std::int64_t>(m_dataEnd) - m_dataStart;
            std::int64_t d = 1;
            // For a position, the duration is scaled by how far into the data p lies; d shrinks
            // both terms when p times hundredths could overflow.
            if (p != 0 && 999999999 / p < hundredths) d = std::max<std::int64_t>(1, p / 100);
            const std::int64_t span = length / d;
            hundredths = span != 0 ? p / d * hundredths / span : 0;
        }
    } else if (!IsCompressed() && m_bits != 0 && m_sampleRate != 0 && m_bits / 8 != 0) {
        const std::int64_t bytes = static_cast<std::int64_t>(position ? m_position : m_dataEnd) - m_dataStart;
        const std::int64_t samples = std::max<std::int64_t>(0, bytes / (m_bits / 8));
        // Samples are bytes divided by bytes per sample: 88200 bytes of 16-bit data at 44100 Hz
        // give 44100 samples, which is 100 hundredths.
        hundredths = samples < 9999999 ? samples * 100 / m_sampleRate : samples / m_sampleRate * 100;
    }
    FormatTime(static_cast<std::int32_t>(std::clamp<std::int64_t>(hundredths, 0, INT32_MAX)), out, plat::FALSE);
}
