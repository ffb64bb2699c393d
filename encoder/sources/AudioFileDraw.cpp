/*
 * Builds a waveform overview by reading the whole data range from the start in fixed-size reads
 * and splitting it into count columns. Compressed files are decoded through the codec along the
 * way. Each column is stored as a pair of signed bytes: its lowest and its highest sample, each
 * divided by 256. The extent helper gathers one column's range and is reset after each column is
 * written. Reads go through Seek and ReadSamples, which moves the file's position to the data
 * start, and the progress range is set afterwards for the column count.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>

#include "codecs/CodecDll.h"
#include "core/EngineFrame.h"
#include "core/StringIds.h"
#include "qdclip/ClipFile.h"
#include "sources/AudioFile.h"
#include "sources/ProgressPanel.h"

namespace {

// Count passed to each ReadSamples call: samples for an uncompressed file, coded bytes for a
// compressed one, before the granularity and block-size adjustments below.
constexpr int kDrawRead = 240;
// A granularity beyond what one decode call takes cannot be a frame size.
constexpr std::uint32_t kLargestGranularity = 0xFFFF;

// Running minimum and maximum of one column's samples.
struct Extent {
    // Start values that any sample replaces, so a column's first Add sets both ends.
    int low = INT_MAX;
    int high = INT_MIN;
    void Add(int sample) {
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
};

} // namespace

void CAudioFile::DrawSignal(signed char* columns, unsigned count, CProgressPanel* panel, int first, plat::BOOL reopen) {
    if (m_mmio == nullptr && m_compressedFile == nullptr) {
        if (reopen) Open(plat::TRUE);
        if (m_mmio == nullptr && m_compressedFile == nullptr) return;
    }
    if (first < 0) first = 0;
    const bool compressed = IsCompressed();
    int read = kDrawRead;
    if (compressed) {
        if (m_codec == nullptr || !m_codec->InitDecoder()) return;
        const std::uint32_t granularity = m_compressedFile ? m_compressedFile->GetGranularity() : 0;
        // Rounds the read down to whole granules, e.g. granularity 100 turns 240 into 200; a
        // granule larger than 240 leaves 0, so the read becomes one granule, e.g. 300.
        if (granularity != 0 && granularity <= kLargestGranularity) {
            const auto g = static_cast<int>(granularity);
            read -= read % g;
            if (read == 0) read = g;
        }
        read = std::max(read, static_cast<int>(m_codec->GetOutBlockBytes()));
    }
    std::int64_t perRead = read;
    const bool ratio = m_ratioNumerator != 1 || m_ratioDenominator != 1;
    // Coded bytes yield numerator/denominator times as many PCM bytes, halved for 16-bit samples:
    // a 4/1 ratio and a 240-byte read expect 480 samples.
    if (ratio) perRead = static_cast<std::int64_t>(m_ratioNumerator) * read / (m_ratioDenominator * 2);
    // The buffer holds what the decoder may produce by its contract, not only what the ratio promises.
    std::int64_t capacity = perRead;
    if (compressed) capacity = std::max<std::int64_t>(capacity, static_cast<std::int64_t>(GetDecodeCapacity(read)));
    capacity = std::max<std::int64_t>(capacity, 1);
    std::unique_ptr<std::int16_t[]> samples(new (std::nothrow) std::int16_t[static_cast<std::size_t>(capacity)]);
    if (!samples) {
        Report(IDS_NO_MEMORY);
        if (compressed) m_codec->FreeDecoder();
        return;
    }

    const std::int64_t dataBytes = static_cast<std::int64_t>(m_dataEnd) - m_dataStart;
    std::uint64_t total = dataBytes > 0 ? static_cast<std::uint64_t>(dataBytes) : 0;
    if (!compressed && m_bits == 16) total /= 2;
    if (ratio) {
        const auto num = static_cast<std::uint64_t>(std::max(m_ratioNumerator, 1));
        const auto den = static_cast<std::uint64_t>(std::max(m_ratioDenominator, 1));
        // Data bytes become expected samples the same way; past the guard the division comes
        // first, giving up precision to avoid overflow.
        total = 999999999 / num < total ? total / (2 * den) * num : num * total / (2 * den);
    }
    // Each column gets total/count samples and the remainder is spread among them: 10 samples over
    // 4 columns close the columns at samples 2, 5, 7 and 10.
    const std::uint64_t perColumn = count ? total / count : 0;
    const std::uint64_t remainder = count ? total % count : 0;

    Seek(m_dataStart, SEEK_SET);
    if (panel) panel->SetPosition(first);
    unsigned c = 0;
    std::uint64_t k = 0;
    Extent extent;
    while (c < count && !(m_frame && m_frame->IsCancelRequested())) {
        int n = ReadSamples(samples.get(), static_cast<unsigned>(read), -1, plat::FALSE);
        if (m_frame) m_frame->PumpMessages();
        if (n == -1) break;
        if (n > perRead) Report(IDS_DECODER_OVERFLOW);
        n = static_cast<int>(std::min<std::int64_t>(n, capacity));
        for (int i = 0; i < n && c < count; ++i) {
            extent.Add(samples[static_cast<std::size_t>(i)]);
            // Counts samples as though every earlier read gave exactly perRead; a column is
            // written once this running count reaches its threshold.
            const std::uint64_t reached = k * static_cast<std::uint64_t>(perRead) + static_cast<std::uint64_t>(i) + 1;
            if (reached >= (c + 1) * remainder / count + (c + 1) * perColumn) {
                const std::size_t at = 2 * (static_cast<std::size_t>(first) + c);
                // Dividing by 256 maps the 16-bit range onto a signed byte, e.g. -32768 to -128
                // and 32767 to 127.
                columns[at] = static_cast<signed char>(extent.low / 256);
                columns[at + 1] = static_cast<signed char>(extent.high / 256);
                if (panel) panel->SetPosition(first + static_cast<int>(c));
                extent = Extent{};
                ++c;
            }
        }
        // Tested after the read's samples are used, so a last partial read still fills columns.
        if (m_endOfData) break;
        ++k;
    }
    // Columns not reached because of a cancel, a read error or an early end are zeroed, so the
    // caller never sees stale pairs.
    for (unsigned z = c; z < count; ++z) {
        const std::size_t at = 2 * (static_cast<std::size_t>(first) + z);
        columns[at] = 0;
        columns[at + 1] = 0;
    }
    if (panel) panel->SetPosition(first + static_cast<int>(c));
    samples.reset();
    if (compressed) m_codec->FreeDecoder();
    // Leaves the range set to the data byte span over the drawn column count for later
    // GetProgressPos calls.
    SetProgressRange(m_dataEnd - m_dataStart, static_cast<int>(count));
}
