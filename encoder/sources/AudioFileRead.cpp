/*
 * Reads raw bytes and 16-bit samples either from an uncompressed file opened through mmio or from
 * a compressed clip file. m_position holds the byte offset that every read continues from.
 * ReadSamples is the entry point: it may seek first, pulls bytes through ReadUnits or Read, and
 * widens, byte-swaps or decodes them into the caller's samples. Read resets m_endOfData on each
 * call, and callers test it afterwards. Compressed samples are decoded only while the codec
 * reports its decoder active.
 */
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "qdclip/ClipFile.h"
#include "sources/AudioFile.h"
#include "sources/SampleWidening.h"

// Keeps an existing buffer that is large enough. Otherwise the old contents are released before
// the new allocation, requests above INT32_MAX fail, and a request of 0 or less still allocates
// one byte.
bool CAudioFile::GrowBuffer(std::unique_ptr<std::uint8_t[]>& buffer, std::int32_t& capacity, std::int64_t bytes) {
    if (buffer && bytes <= capacity) return true;
    buffer.reset();
    capacity = 0;
    if (bytes > INT32_MAX) return false;
    buffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes > 0 ? bytes : 1)]);
    if (!buffer) return false;
    capacity = static_cast<std::int32_t>(bytes);
    return true;
}

int CAudioFile::Seek(int offset, int origin) {
    if (IsCompressed()) {
        // Only a rewind: the library seeks by time, not by byte.
        if (m_compressedFile == nullptr || (offset != 0 && offset != m_dataStart) || origin != SEEK_SET) return -1;
        std::uint32_t actual = 0;
        if (m_compressedFile->SeekTime(0, actual) == CLIPERR_IO) return -1;
        m_position = m_dataStart;
        return m_position;
    }
    // Offsets past the data end are refused for SEEK_SET and SEEK_CUR; SEEK_END is passed to
    // mmioSeek as given.
    if (m_mmio == nullptr || offset < 0) return -1;
    if (origin == SEEK_SET && offset > m_dataEnd) return -1;
    if (origin == SEEK_CUR && static_cast<std::int64_t>(m_position) + offset > m_dataEnd) return -1;
    // Relative seeks count from the object's position, which is where every read continues.
    const plat::LONG result = origin == SEEK_CUR ? plat::mmioSeek(m_mmio, m_position + offset, SEEK_SET)
                                                 : plat::mmioSeek(m_mmio, offset, origin);
    if (result < 0) return -1;
    m_position = result;
    return m_position;
}

// The library hands out at most one unit per call: a read gathers them until the bytes asked for are there
// or the data ends.
int CAudioFile::ReadCompressed(std::uint8_t* buffer, std::uint32_t bytes) {
    std::uint32_t total = 0;
    while (total < bytes) {
        std::uint32_t count = bytes - total;
        std::uint32_t tenths = 0;
        const ClipError result = m_compressedFile->ReadFrameTimed(buffer + total, count, tenths);
        // A call that delivers nothing ends the loop, so the loop cannot repeat without progress.
        if (count == 0) break;
        total += count;
        // An error still keeps the bytes that call delivered.
        if (result != CLIPERR_NONE) break;
    }
    return static_cast<int>(total);
}

int CAudioFile::Read(void* buffer, int bytes) {
    m_endOfData = plat::FALSE;
    if (IsCompressed() ? m_compressedFile == nullptr : m_mmio == nullptr) {
        m_endOfData = plat::TRUE;
        return 0;
    }
    std::int64_t n = bytes;
    // A read never passes the data end, so n is the byte count actually asked of the file.
    if (n > static_cast<std::int64_t>(m_dataEnd) - m_position) n = static_cast<std::int64_t>(m_dataEnd) - m_position;
    if (n < 0 || bytes < 0) {
        m_endOfData = plat::TRUE;
        return 0;
    }
    const int got = IsCompressed() ? ReadCompressed(static_cast<std::uint8_t*>(buffer), static_cast<std::uint32_t>(n))
                                   : plat::mmioRead(m_mmio, static_cast<char*>(buffer), static_cast<plat::LONG>(n));
    // A file that ends before the data end its header gave has been cut short (by another program, or on the
    // disk): what it still holds is not the whole of its audio.
    if (got == -1 || got < n) {
        m_endOfData = plat::TRUE;
        return -1;
    }
    // Asking for more than remained marks the end of data while still returning the bytes read.
    if (got < bytes) m_endOfData = plat::TRUE;
    m_position += static_cast<std::int32_t>(n);
    return static_cast<int>(n);
}

std::size_t CAudioFile::GetDecodeCapacity(unsigned codedBytes) const {
    if (m_codec == nullptr) return 0;
    // Coded lengths above 0xFFFF are clamped before the codec sees them.
    return m_codec->GetDecodeCapacity(static_cast<std::int32_t>(codedBytes > 0xFFFF ? 0xFFFF : codedBytes));
}

int CAudioFile::ReadUnits(int bytes) {
    if (!GrowBuffer(m_unitBuffer, m_unitBufferCapacity, bytes)) {
        Report(IDS_NO_MEMORY);
        return -1;
    }
    const int got = Read(m_unitBuffer.get(), bytes);
    if (got == -1) Report(IDS_CANNOT_READ_FILE, m_path);
    return got;
}

int CAudioFile::ReadSamples(std::int16_t* out, unsigned count, int position, plat::BOOL raw) {
    if (position >= 0) {
        if (IsCompressed()) {
            if (m_codec == nullptr) return 0;
            const std::int32_t block = m_codec->GetOutBlockBytes();
            // Compressed seeks go to the start of the coded block holding the position: data start
            // 100, block 512 and position 1200 give 1124.
            if (block > 0) position = m_dataStart + (position - m_dataStart) / block * block;
        } else if (m_bits == 16 && (position - m_dataStart) % 2 != 0) {
            // A 16-bit seek to an odd offset moves on one byte, to the next sample start.
            ++position;
        }
        Seek(position, SEEK_SET);
    }
    // Keeps 2*n, the 16-bit byte count, within int.
    if (count > INT32_MAX / 2) return -1;
    const int n = static_cast<int>(count);

    if (IsCompressed()) {
        if (m_codec == nullptr || (!raw && !m_codec->IsDecoderActive())) return -1;
        const int got = ReadUnits(n);
        if (got == -1) return -1;
        // Bytes past the end of the data are zeroed, so decoding or copying sees silence there.
        std::memset(m_unitBuffer.get() + got, 0, static_cast<std::size_t>(n - got));
        if (raw) {
            std::memcpy(out, m_unitBuffer.get(), static_cast<std::size_t>(n));
            // Raw mode copies n coded bytes into out unchanged and returns bytes read, not
            // samples.
            return got;
        }
        std::int32_t bytes = 0; // stays 0 when the decoder fails: no samples
        m_codec->Decode(m_unitBuffer.get(), got, out, &bytes);
        // A count beyond the contract would have the caller read past its buffer.
        const auto most = static_cast<std::int64_t>(m_codec->GetDecodeCapacity(got));
        return static_cast<int>(std::min<std::int64_t>(bytes / 2, most));
    }

    if (m_bits == 8) {
        const int got = ReadUnits(n);
        if (got == -1) return -1;
        if (m_state == kMuLaw) {
            // Each 8-bit byte becomes one sample, and the tail past what was read is zero-filled.
            WidenMuLaw(m_unitBuffer.get(), static_cast<std::size_t>(got), out);
        } else {
            WidenPcm8(m_unitBuffer.get(), static_cast<std::size_t>(got), out);
        }
        std::fill(out + got, out + n, std::int16_t{0});
        return got;
    }

    if (m_bits == 16) {
        const int got = Read(out, 2 * n);
        if (got == -1) {
            Report(IDS_CANNOT_READ_FILE, m_path);
            return -1;
        }
        const int samples = got / 2;
        // Swaps each sample's two bytes when the file's byte order differs from the machine's.
        if (m_bigEndianSamples != (std::endian::native == std::endian::big)) {
            for (int i = 0; i < samples; ++i) {
                const auto v = static_cast<std::uint16_t>(out[i]);
                out[i] = static_cast<std::int16_t>((v >> 8) | (v << 8));
            }
        }
        std::fill(out + samples, out + n, std::int16_t{0});
        return samples;
    }
    // Any other sample width yields -1.
    return -1;
}
