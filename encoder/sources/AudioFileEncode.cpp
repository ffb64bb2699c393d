// Coding blocks into the destination, gathering the groups of an interleaved file, and decoding the block
// just coded for display and playback.
#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "qdclip/ClipFile.h"
#include "sources/AudioFile.h"

// Codes whole input blocks into the unit buffer and writes them once a group is complete. Returns
// the coded bytes produced in this call, 0 for empty input, or -1 on any failure. Input past the
// last whole block is ignored, and m_blockIndex carries a partly gathered group to the next call.
int CAudioFile::EncodeAndWrite(const void* data, int bytes, plat::BOOL raw) {
    if (m_state != kCompressed) return -1;
    if (data == nullptr || bytes <= 0) return 0;
    std::int32_t in = bytes;
    std::int32_t out = bytes;
    // Raw data is stored as one block of the given size without coding.
    if (!raw) {
        if (m_codec == nullptr) return -1;
        in = m_codec->GetInBlockBytes();
        out = m_codec->GetOutBlockBytes();
        if (in <= 0 || out <= 0) return -1;
    }
    std::int64_t group = out;
    std::int64_t interleavedBytes = 0;
    if (m_interleaved) {
        if (m_compressedFile == nullptr) return -1;
        // An interleaved file writes a whole seek unit at once, which must be a whole number of
        // coded blocks: a 4096-byte unit with 1024-byte blocks gives 4 blocks per group.
        group = m_compressedFile->GetSeekUnit();
        interleavedBytes = m_compressedFile->GetBlockBytes();
        if (group == 0 || group % out != 0 || interleavedBytes < group) return -1;
        // Blocks of another size cannot join a group that is being gathered.
        if (m_blockIndex != 0 && group / out != m_blocksPerGroup) return -1;
    }
    // GrowBuffer keeps a buffer that is already large enough; a larger one replaces it without
    // copying.
    if (!GrowBuffer(m_unitBuffer, m_unitBufferCapacity, group) ||
        (m_interleaved && !GrowBuffer(m_groupBuffer, m_groupBufferCapacity, interleavedBytes))) {
        Report(IDS_NO_MEMORY);
        return -1;
    }
    m_blocksPerGroup = static_cast<std::int32_t>(group / out);

    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* end = p + bytes;
    int blocks = 0;
    for (; end - p >= in; p += in) {
        std::uint8_t* slot =
            m_unitBuffer.get() + static_cast<std::size_t>(m_blockIndex) * static_cast<std::size_t>(out);
        if (raw) {
            std::memcpy(slot, p, static_cast<std::size_t>(out));
        } else {
            m_codec->Encode(reinterpret_cast<const std::int16_t*>(p), slot);
        }
        ++m_blockIndex;
        // Without interleave the group is one block, so every block is written as soon as it is
        // coded.
        if (m_blockIndex >= static_cast<std::uint32_t>(m_blocksPerGroup)) {
            const std::uint8_t* put = m_unitBuffer.get();
            auto length = static_cast<int>(m_blockIndex * static_cast<std::uint32_t>(out));
            m_blockIndex = 0;
            if (m_interleaved) {
                // The library rearranges the gathered group into the file's layout in the group
                // buffer, and that buffer is written instead.
                if (m_compressedFile->InterleaveBlock(m_unitBuffer.get(), m_groupBuffer.get()) != CLIPERR_NONE) {
                    return -1;
                }
                put = m_groupBuffer.get();
                length = static_cast<int>(interleavedBytes);
            }
            // A failed write drops the group.
            if (Write(put, length) != length) return -1;
        }
        // A state of kReported after the block ends the call with -1.
        if (m_state == kReported) return -1;
        ++blocks;
    }
    return blocks * out;
}

// Decodes the most recently coded block from the unit buffer into out, whose size is in bytes.
// bytes gives the coded length, or 0 or less for the codec's own block size. Returns the PCM bytes
// written, or 0 when anything fails.
int CAudioFile::DecodeBlock(std::int16_t* out, int size, int bytes) {
    if (m_codec == nullptr || !m_unitBuffer || out == nullptr || m_codecPcmBytes <= 0 || m_codecCodedBytes <= 0 ||
        size < m_codecPcmBytes) {
        return 0;
    }
    const std::int32_t n = bytes > 0 ? bytes : m_codecCodedBytes;
    std::uint32_t index = 0;
    if (m_interleaved) {
        // The block just coded: the last one gathered, or the last of the group just written.
        index = m_blockIndex != 0 ? m_blockIndex - 1 : static_cast<std::uint32_t>(std::max(m_blocksPerGroup, 1) - 1);
    }
    // The block must lie inside the unit buffer, or nothing is decoded.
    if ((static_cast<std::int64_t>(index) + 1) * n > m_unitBufferCapacity) return 0;

    // The decoder may write more than one block's worth (lost frames carried from earlier calls).
    const std::size_t capacity = m_codec->GetDecodeCapacity(n);
    std::int16_t* target = out;
    // When out holds fewer samples than the decoder may write, decoding goes to a member buffer
    // that is kept between calls and grown only when too small, and is then copied into out.
    if (static_cast<std::size_t>(size) / 2 < capacity) {
        if (m_decodeBufferSamples < capacity) {
            m_decodeBuffer.reset(new (std::nothrow) std::int16_t[capacity]);
            m_decodeBufferSamples = m_decodeBuffer ? capacity : 0;
            if (!m_decodeBuffer) return 0;
        }
        target = m_decodeBuffer.get();
    }
    std::int32_t result = 0;
    m_codec->Decode(m_unitBuffer.get() + static_cast<std::size_t>(index) * static_cast<std::size_t>(n), n, target,
                    &result);
    if (result <= 0) return 0;
    // With the default length, output larger than one PCM block is rejected.
    if (bytes <= 0 && result > m_codecPcmBytes) return 0;
    const std::int64_t most = std::min<std::int64_t>(size, static_cast<std::int64_t>(capacity) * 2);
    // Clipped to what both out and the decoder buffer hold, and rounded down to whole samples,
    // e.g. 1025 becomes 1024.
    result = static_cast<std::int32_t>(std::min<std::int64_t>(result, most) & ~1);
    if (target != out) std::memcpy(out, target, static_cast<std::size_t>(result));
    return result;
}
