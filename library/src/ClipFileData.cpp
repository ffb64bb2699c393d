// Writing and finishing data, chunks and the chunk table, the whole finish of a written clip,
// field helpers, and reading data in playing order through the block buffer.
#include "qdclip/ClipFile.h"

#include <algorithm>
#include <cstring>

#include "qdclip/ByteOrder.h"

// Summed in 64 bits, so a data start near the 32-bit limit plus a long length does not wrap
// around.
void CClipFile::SetDataEnd() { m_dataEnd = std::uint64_t{m_dataStart} + m_dataLength; }

// Bytes of data left from offset to the data end; zero when the end is not past the start or
// offset is at or beyond it, e.g. start 100, end 1100 and offset 300 give 700.
std::uint32_t CClipFile::DataAfter(std::uint32_t offset) const {
    const std::uint64_t span = m_dataEnd > m_dataStart ? m_dataEnd - m_dataStart : 0;
    return span > offset ? static_cast<std::uint32_t>(span - offset) : 0;
}

// Both counters go to zero, so reads hand out nothing until a later seek succeeds; the error is
// passed back so callers can return it in one step.
ClipError CClipFile::LoseDataPosition(ClipError error) {
    // Where the stream stands after a failed seek is no place to read data from.
    m_dataRemaining = 0;
    m_bytesLeftInBlock = 0;
    return error;
}

// Reports the whole duration as where the seek landed and empties both counters, so the next read
// finds the end.
ClipError CClipFile::SeekPastEnd(std::uint32_t& actualTenths) {
    actualTenths = m_duration;
    m_dataRemaining = 0;
    m_bytesLeftInBlock = 0;
    return CLIPERR_END;
}

// offset counts from the data start. The remaining count is set before the seek so that a failed
// seek can clear it, and on success ReadNextBlock(0) runs at once and its result is returned.
ClipError CClipFile::SeekToDataOffset(std::uint32_t offset) {
    m_dataRemaining = DataAfter(offset);
    m_bytesLeftInBlock = 0;
    if (m_stream == nullptr) return LoseDataPosition(CLIPERR_IO);
    const std::int64_t target = std::int64_t{m_dataStart} + offset;
    if (const ClipError e = m_stream->Seek(target, QD_SEEK_SET)) return LoseDataPosition(e);
    return ReadNextBlock(0);
}

// Returns how many more bytes WriteData accepts: the rest of the 32-bit written count, and for
// version 4 with a chunk open, also what keeps the chunk's end (its start, 8 header bytes, the
// bytes so far) below the highest 4-aligned 32-bit offset, where the padded chunk table could
// still begin. Example: a chunk at 1000 with nothing written ends at 1008, so room is at most
// 0xFFFFFFFC minus 1008.
std::uint32_t CClipFile::GetDataRoom() {
    std::uint32_t room = UINT32_MAX - m_bytesWritten;
    if (m_version >= 4 && m_chunkOpen) {
        constexpr std::uint64_t kLastTable = UINT32_MAX & ~std::uint64_t{3};
        const std::uint64_t end = std::uint64_t{m_chunkStart} + 8 + m_chunkBytes;
        room = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, end < kLastTable ? kLastTable - end : 0));
    }
    return room;
}

// Returns -1 without writing when there is no stream or count exceeds GetDataRoom; otherwise
// returns what the stream wrote, and only a full write is added to the written and chunk counts,
// so a short write counts nothing.
std::int32_t CClipFile::WriteData(const void* data, std::uint32_t count) {
    if (m_stream == nullptr || count > GetDataRoom()) return -1;
    const std::int32_t written = m_stream->Write(data, count);
    // A write may flush earlier buffered bytes; any the stream reports lost come off the counts
    // before this write's bytes are added.
    ForgetLostData();
    if (written >= 0 && static_cast<std::uint32_t>(written) == count) {
        m_bytesWritten += count;
        if (m_chunkOpen) m_chunkBytes += count;
    }
    return written;
}

// Takes the stream's tally of bytes lost in failed flushes and removes it from both counts,
// clamped at zero so neither wraps.
void CClipFile::ForgetLostData() {
    if (m_stream == nullptr) return;
    const std::uint32_t lost = m_stream->TakeLostBytes();
    m_bytesWritten -= std::min(lost, m_bytesWritten);
    if (m_chunkOpen) m_chunkBytes -= std::min(lost, m_chunkBytes);
}

// Flushes buffered bytes so any loss is known and counted before the counts are used; the flush
// result is returned after the counts are corrected.
ClipError CClipFile::SettleData() {
    if (m_stream == nullptr) return CLIPERR_IO;
    const ClipError flushed = m_stream->Flush();
    ForgetLostData();
    return flushed;
}

// Resets the read counters, the written count and the data end, then moves the stream to the data
// start; the openers call it after ReadHeader, and MeasureDataLength uses it to check and restore
// the position.
ClipError CClipFile::SeekToDataStart() {
    m_dataRemaining = m_dataLength;
    m_bytesWritten = 0;
    m_bytesLeftInBlock = 0;
    SetDataEnd();
    if (m_stream == nullptr) return LoseDataPosition(CLIPERR_IO);
    if (const ClipError e = m_stream->Seek(m_dataStart, QD_SEEK_SET)) return LoseDataPosition(e);
    return CLIPERR_NONE;
}

// While nothing is counted as written, as after PatchDataLength or on a file opened for reading,
// the stored data length stands in.
std::uint32_t CClipFile::GetBytesWritten() { return m_bytesWritten != 0 ? m_bytesWritten : m_dataLength; }

// Without a stream this does nothing and reports success.
ClipError CClipFile::SeekToHeaderStart() {
    if (m_stream == nullptr) return CLIPERR_NONE;
    return m_stream->Seek(m_headerStart, QD_SEEK_SET);
}

// Reads straight from the stream, never past the remaining data; a short read lowers the remaining
// count by what came, and an error zeroes it so later calls take nothing.
std::int32_t CClipFile::ReadRawData(void* buffer, std::uint32_t count) {
    if (m_stream == nullptr) return -1;
    const std::uint32_t want = std::min(count, m_dataRemaining);
    const std::int32_t n = m_stream->Read(buffer, want);
    if (n < 0) {
        m_dataRemaining = 0;
        return -1;
    }
    m_dataRemaining -= static_cast<std::uint32_t>(n);
    return n;
}

namespace {

// The chunk is padded to a multiple of this many bytes.
constexpr std::uint32_t kChunkAlignment = 4;

// Reads n bytes at offset, the stream's position restored whatever the outcome.
bool ReadAt(CByteStream& stream, std::int64_t offset, std::uint8_t* bytes, std::uint32_t n) {
    // Without a known position nothing is moved. The position is restored even after a failed
    // read, and the result is true only when both the full read and the restore succeed.
    const std::int64_t position = stream.Tell();
    if (position < 0) return false;
    const bool read =
        stream.Seek(offset, QD_SEEK_SET) == CLIPERR_NONE && stream.Read(bytes, n) == static_cast<std::int32_t>(n);
    return stream.Seek(position, QD_SEEK_SET) == CLIPERR_NONE && read;
}

} // namespace

// Only version 4 files with the flag set store data in blocks.
bool CClipFile::IsInterleaved() { return GetVersion() == 4 && m_interleaved != 0; }

// True when neither file is interleaved, or when both are, with the same interleaver, equal seek
// units, block sizes and unit sizes, and a seek unit equal to the block size.
bool CClipFile::StoresLike(CClipFile& other) {
    const bool blocks = IsInterleaved();
    if (blocks != other.IsInterleaved()) return false;
    if (!blocks) return true;
    // The interleaver decides where each stored byte plays; the geometry alone does not.
    return std::strcmp(m_interleaverId, other.m_interleaverId) == 0 && GetSeekUnit() == GetBlockBytes() &&
           GetSeekUnit() == other.GetSeekUnit() && GetBlockBytes() == other.GetBlockBytes() &&
           GetUnitBytes() == other.GetUnitBytes();
}

// Returns the tag and size of the chunk holding the header, read big-endian from the 8 bytes
// before m_headerStart without moving the stream.
ClipError CClipFile::ReadDataChunk(std::uint32_t& tag, std::uint32_t& size) {
    if (GetVersion() != 4) return CLIPERR_UNSUPPORTED;
    // The header opens the chunk, right after the chunk's tag and size.
    if (m_stream == nullptr || m_headerStart < 8) return CLIPERR_IO;
    std::uint8_t chunk[8];
    if (!ReadAt(*m_stream, std::int64_t{m_headerStart} - 8, chunk, sizeof chunk)) return CLIPERR_IO;
    tag = LoadU32BigEndian(chunk);
    size = LoadU32BigEndian(chunk + 4);
    return CLIPERR_NONE;
}

// Measures the data from the file itself: from the data start to the file end, or to the end of
// the data chunk when that chunk was closed, less trailing zero padding. SeekToDataStart runs
// first to check the stream, and again to return there after the seek to the end.
ClipError CClipFile::MeasureDataLength(std::uint32_t& length) {
    if (SeekToDataStart() != CLIPERR_NONE) return CLIPERR_IO;
    const std::int64_t start = m_dataStart;
    if (m_stream->Seek(0, QD_SEEK_END) != CLIPERR_NONE) return CLIPERR_IO;
    const std::int64_t fileEnd = m_stream->Tell();
    if (SeekToDataStart() != CLIPERR_NONE || fileEnd < start) return CLIPERR_IO;
    std::int64_t end = fileEnd;
    bool padded = false;
    std::uint32_t tag = 0, size = 0;
    // BeginChunk writes size 0 and EndChunk patches in the real one, so a zero size marks a chunk
    // never closed, whose data runs to the file end.
    if (ReadDataChunk(tag, size) == CLIPERR_NONE && tag == kChunkTagQd4 && size != 0) {
        // A closed chunk has its size; whatever follows it (the chunk table) is no data.
        const std::int64_t chunkEnd = std::int64_t{m_headerStart} + size;
        if (chunkEnd >= start && chunkEnd <= fileEnd) {
            end = chunkEnd;
            padded = true;
        }
    }
    // The length must fit the 32-bit count.
    if (end - start > static_cast<std::int64_t>(UINT32_MAX)) return CLIPERR_IO;
    std::uint32_t measured = static_cast<std::uint32_t>(end - start);
    // The data is whole blocks or frames; zero bytes beyond them, fewer than the chunk's alignment,
    // are the padding.
    const std::uint32_t unit = IsInterleaved() ? GetBlockBytes() : GetGranularity();
    // Only a closed chunk was padded. Example: a unit of 384 and 3842 bytes measured leave 2
    // extra; when both read as zero, the length becomes 3840. Four or more extra bytes, or any
    // nonzero one, stay as data.
    if (padded && unit != 0) {
        const std::uint32_t extra = measured % unit;
        std::uint8_t tail[kChunkAlignment] = {};
        if (extra != 0 && extra < kChunkAlignment && ReadAt(*m_stream, end - extra, tail, extra) &&
            std::all_of(tail, tail + extra, [](std::uint8_t b) { return b == 0; })) {
            measured -= extra;
        }
    }
    length = measured;
    return CLIPERR_NONE;
}

// Writes value big-endian.
ClipError CClipFile::WriteU32(std::uint32_t value) { return WriteU32Ordered(value, 0); }

// A nonzero native copies the host byte order, otherwise big-endian. These writes go straight to
// the stream and are not added to the written or chunk counts, so header and chunk fields never
// count as data.
ClipError CClipFile::WriteU32Ordered(std::uint32_t value, std::uint16_t native) {
    std::uint8_t bytes[4];
    if (native) {
        std::memcpy(bytes, &value, 4);
    } else {
        StoreU32BigEndian(bytes, value);
    }
    if (m_stream == nullptr || m_stream->Write(bytes, 4) != 4) return CLIPERR_IO;
    return CLIPERR_NONE;
}

ClipError CClipFile::WriteChunkHeader(std::uint32_t tag, std::uint32_t size) {
    if (const ClipError e = WriteU32(tag)) return e;
    return WriteU32(size);
}

// Fails on a short read and also when the big-endian value differs.
ClipError CClipFile::ExpectU32(std::uint32_t value) {
    std::uint8_t bytes[4];
    if (m_stream == nullptr || m_stream->Read(bytes, 4) != 4) return CLIPERR_IO;
    return LoadU32BigEndian(bytes) == value ? CLIPERR_NONE : CLIPERR_IO;
}

ClipError CClipFile::ReadU16(std::uint16_t& out) { return ReadU16Ordered(out, 1); }

// Only fromBigEndian equal to 1 selects big-endian; any other value keeps the host order.
ClipError CClipFile::ReadU16Ordered(std::uint16_t& out, std::uint16_t fromBigEndian) {
    std::uint8_t bytes[2];
    if (m_stream == nullptr || m_stream->Read(bytes, 2) != 2) return CLIPERR_IO;
    if (fromBigEndian == 1) {
        out = LoadU16BigEndian(bytes);
    } else {
        std::memcpy(&out, bytes, 2);
    }
    return CLIPERR_NONE;
}

// Reports the stored 16-bit value plus 8, computed in 16 bits, so 40 stored gives 48; on a failed
// read out is zero.
ClipError CClipFile::ReadHeaderLength(std::uint16_t& out) {
    std::uint16_t stored = 0;
    if (ReadU16(stored) != CLIPERR_NONE) {
        out = 0;
        return CLIPERR_IO;
    }
    out = static_cast<std::uint16_t>(stored + 8);
    return CLIPERR_NONE;
}

// Notes where the chunk starts, opens it with zero bytes counted and writes its tag with size 0,
// which EndChunk replaces.
ClipError CClipFile::BeginChunk(std::uint32_t tag) {
    if (m_version < 4) return CLIPERR_UNSUPPORTED;
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int64_t position = m_stream->Tell();
    // The chunk table names the chunk by a 32-bit offset.
    if (position < 0 || position > UINT32_MAX) return CLIPERR_IO;
    m_chunkBytes = 0;
    m_chunkStart = static_cast<std::uint32_t>(position);
    m_chunkOpen = 1;
    return WriteChunkHeader(tag, 0);
}

// Writes zero bytes one at a time until the stream position, buffered bytes included, is a
// multiple of multiple, which must be nonzero; pad tells how many. Example: position 1003 and
// multiple 4 write one byte.
ClipError CClipFile::PadToMultiple(std::uint32_t multiple, std::uint32_t& pad) {
    pad = 0;
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int64_t position = m_stream->Tell();
    if (position < 0) return CLIPERR_IO;
    const std::uint8_t zero = 0;
    for (std::uint64_t p = static_cast<std::uint64_t>(position); p % multiple != 0; ++p) {
        if (m_stream->Write(&zero, 1) != 1) return CLIPERR_IO;
        ++pad;
    }
    return CLIPERR_NONE;
}

// Settling comes first so lost bytes leave m_chunkBytes before it is stored. The padding is added
// to the count, the count is written into the size field 4 bytes past the chunk start, and the
// stream goes back to the padded end so the chunk table follows it. Whatever happens, the chunk is
// closed and its count cleared; a settle error is reported ahead of the others.
ClipError CClipFile::EndChunk() {
    if (m_version < 4 || !m_chunkOpen) return CLIPERR_UNSUPPORTED;
    const ClipError settled = SettleData();
    std::uint32_t pad = 0;
    ClipError result = PadToMultiple(kChunkAlignment, pad);
    if (result == CLIPERR_NONE) {
        const std::int64_t position = m_stream->Tell();
        if (position < 0) {
            result = CLIPERR_IO;
        } else {
            m_chunkBytes += pad;
            result = m_stream->Seek(std::int64_t{m_chunkStart} + 4, QD_SEEK_SET);
            if (result == CLIPERR_NONE) result = WriteU32(m_chunkBytes);
            // The return seek is tried even when the patch failed, so the stream is not left
            // inside the chunk header.
            const ClipError back = m_stream->Seek(position, QD_SEEK_SET);
            if (result == CLIPERR_NONE) result = back;
        }
    }
    m_chunkOpen = 0;
    m_chunkBytes = 0;
    return settled != CLIPERR_NONE ? settled : result;
}

// Settles, takes the written count as the data length, writes it at m_dataLengthField, and clears
// the written count so GetBytesWritten reports the stored length; a settle error wins over a write
// error.
ClipError CClipFile::PatchDataLength() {
    const ClipError settled = SettleData();
    m_dataLength = m_bytesWritten;
    ClipError result = CLIPERR_IO;
    if (m_stream != nullptr) {
        result = m_stream->Seek(m_dataLengthField, QD_SEEK_SET);
        if (result == CLIPERR_NONE) result = WriteU32(m_dataLength);
    }
    m_bytesWritten = 0;
    return settled != CLIPERR_NONE ? settled : result;
}

// Appends the table chunk at the file end with a size of 0, lists the chunks after its header,
// then seeks back to write the table's size.
ClipError CClipFile::WriteChunkTable() {
    if (m_version < 4) return CLIPERR_UNSUPPORTED;
    if (m_stream == nullptr) return CLIPERR_IO;
    if (m_stream->Seek(0, QD_SEEK_END) != CLIPERR_NONE) return CLIPERR_IO;
    const std::int64_t table = m_stream->Tell();
    // The table lists itself by a 32-bit offset.
    if (table < 0 || table > UINT32_MAX) return CLIPERR_IO;
    if (const ClipError e = WriteU32Ordered(kChunkTagTable, 0)) return e;
    if (const ClipError e = WriteU32Ordered(0, 0)) return e;
    std::uint32_t tableBytes = 0;
    if (const ClipError e = WriteChunkEntries(tableBytes)) return e;
    if (m_stream->Seek(table + 4, QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_IO;
    return WriteU32(tableBytes);
}

// Walks chunk headers from offset 8 and, for each, appends an entry of its tag and big-endian
// offset where the table grows, seeking between the walk and the table for every entry. The walk
// ends at the table's own header, 8 bytes before start. Example: a chunk at 8 with size 1000 puts
// the next header at 1016.
ClipError CClipFile::WriteChunkEntries(std::uint32_t& tableBytes) {
    tableBytes = 0;
    if (m_version < 4) return CLIPERR_UNSUPPORTED;
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int64_t start = m_stream->Tell();
    if (start < 8) return CLIPERR_IO;
    std::uint64_t entryPosition = static_cast<std::uint64_t>(start);
    std::uint64_t position = 8;
    for (;;) {
        if (m_stream->Seek(static_cast<std::int64_t>(position), QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_IO;
        std::uint8_t header[8];
        if (m_stream->Read(header, 8) != 8) return CLIPERR_IO;
        const std::uint32_t tag = LoadU32BigEndian(header);
        const std::uint32_t size = LoadU32BigEndian(header + 4);
        std::uint8_t entry[8];
        std::memcpy(entry, header, 4);
        StoreU32BigEndian(entry + 4, static_cast<std::uint32_t>(position));
        if (m_stream->Seek(static_cast<std::int64_t>(entryPosition), QD_SEEK_SET) != CLIPERR_NONE ||
            m_stream->Write(entry, 8) != 8)
            return CLIPERR_IO;
        entryPosition += 8;
        tableBytes += 8;
        // The table's own header was reached; its entry is the last one.
        if (tag == kChunkTagTable) return CLIPERR_NONE;
        // A chunk must end before the table being written, or the walk would never reach it.
        const std::uint64_t next = position + 8 + size;
        // Example: a table starting at 5000 has its header at 4992, so no chunk may lead the walk
        // past 4992.
        if (next > static_cast<std::uint64_t>(start) - 8u) return CLIPERR_IO;
        position = next;
    }
}

// The chunk is closed and padded before the length is patched and before the table walk reads its
// size, and both of those first steps run even if the first fails. The header is written only
// after PatchDataLength has set m_dataLength.
ClipError CClipFile::FinishWriting() {
    const bool chunks = m_version >= 4;
    const ClipError closed = chunks ? EndChunk() : CLIPERR_NONE;
    const ClipError patched = PatchDataLength();
    if (closed != CLIPERR_NONE) return closed;
    if (patched != CLIPERR_NONE) return patched;
    if (chunks) {
        if (const ClipError e = WriteChunkTable()) return e;
    }
    if (const ClipError e = SeekToHeaderStart()) return e;
    if (const ClipError e = WriteHeader()) return e;
    // A finished file is on disk, or the finish fails.
    return m_stream != nullptr ? m_stream->Flush() : CLIPERR_NONE;
}

// Version 3 files also have chunks; offset gives where the search starts and, on success, receives
// the chunk's offset.
ClipError CClipFile::FindChunk(std::uint32_t tag, std::uint32_t& offset) {
    if (m_version < 3) return CLIPERR_UNSUPPORTED;
    return WalkChunks(tag, offset);
}

// Reads 8-byte headers from offset on, skipping 8 plus each size; on a match it stores the offset
// and leaves the stream at the chunk's start. Any failed seek or read ends the search with
// CLIPERR_NOCHUNK and offset untouched.
ClipError CClipFile::WalkChunks(std::uint32_t tag, std::uint32_t& offset) {
    if (m_stream == nullptr) return CLIPERR_NOCHUNK;
    std::uint64_t position = offset;
    while (position <= UINT32_MAX) {
        if (m_stream->Seek(static_cast<std::int64_t>(position), QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_NOCHUNK;
        std::uint8_t header[8];
        if (m_stream->Read(header, 8) != 8) return CLIPERR_NOCHUNK;
        if (LoadU32BigEndian(header) == tag) {
            offset = static_cast<std::uint32_t>(position);
            return m_stream->Seek(static_cast<std::int64_t>(position), QD_SEEK_SET);
        }
        position += 8 + std::uint64_t{LoadU32BigEndian(header + 4)};
    }
    return CLIPERR_NOCHUNK; // the next chunk would lie beyond what a 32-bit offset reaches
}
