// Version-4 files: the chunked layout with sample format, interleaver and chunk table.
#include "qdclip/ClipFile4.h"

#include <algorithm>
#include <memory>
#include <new>

#include "HeaderCursor.h"
#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFormat.h"
#include "qdclip/Interleaver.h"

namespace {

// The fixed part is 40 bytes of 16- and 32-bit fields, plus three single bytes (interleaved,
// flags, stream type) and one count byte for each of the six counted strings: 40 + 3 + 6.
constexpr std::uint16_t kFixedHeaderBytes = 49;

// A header at position ends where the data starts, a 32-bit offset.
bool HeaderFitsAt(std::int64_t position, std::uint16_t length) {
    // The sum is taken in 64 bits so it cannot wrap. For example, position 0xFFFFFF00 with length
    // 0xFF fits exactly, while length 0x100 does not.
    return position >= 0 && position + length <= std::int64_t{UINT32_MAX};
}

} // namespace

// The defaults are 12 units of 228 bytes. The id is only copied, so no interleaver exists until
// SetInterleaver or ParseHeader calls MakeInterleaver.
CClipFile4::CClipFile4() {
    m_version = 4;
    m_revision = 0;
    ResetSampleFormat();
    m_granularity = 0;
    m_units = 12;
    m_unitBytes = 228;
    std::copy_n(kNoInterleaverId, sizeof kNoInterleaverId, m_interleaverId);
}

// Magic, version 4 and revision are always stored big-endian, byte by byte.
ClipError CClipFile4::WriteFileStart() {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    std::uint8_t bytes[8];
    StoreU32BigEndian(bytes, kClipMagic);
    StoreU16BigEndian(bytes + 4, 4);
    StoreU16BigEndian(bytes + 6, m_revision);
    if (m_stream->Write(bytes, 8) != 8) return CLIPERR_IO;
    // A file that takes not even its first bytes is refused here, not at its first block.
    return m_stream->Flush();
}

std::uint16_t CClipFile4::HeaderSize() {
    return static_cast<std::uint16_t>(kFixedHeaderBytes + std::char_traits<char>::length(m_interleaverId) +
                                      std::char_traits<char>::length(m_codecId) + m_title.CountedLength() +
                                      m_author.CountedLength() + m_copyright.CountedLength() +
                                      m_streamTag.CountedLength());
}

// Unlike version 3, the length word at offset 4 holds the whole header length, written once all
// the fields are in.
std::uint8_t* CClipFile4::SerializeHeader(std::uint16_t& length, std::uint16_t native) {
    const std::uint16_t size = HeaderSize();
    std::uint8_t* block = new (std::nothrow) std::uint8_t[size];
    if (block == nullptr) {
        length = 0;
        return nullptr;
    }
    HeaderWriter w(block, size, native != 0);
    w.U16(4);
    w.U16(m_revision);
    w.U16(0); // header length, filled in last
    w.U16(m_codecFlavor);
    w.U32(m_granularity);
    w.U32(m_dataLength);
    w.U32(m_bytesPerMinute);
    w.U32(m_bytesPerMinute2);
    w.U16(m_units);
    w.U16(m_unitBytes);
    w.U32(m_reserved);
    w.U32(m_rateFixed);
    w.U16(m_bits);
    w.U16(m_channels);
    w.Counted(m_interleaverId, static_cast<std::uint8_t>(std::char_traits<char>::length(m_interleaverId)));
    w.Counted(m_codecId, static_cast<std::uint8_t>(std::char_traits<char>::length(m_codecId)));
    w.U8(m_interleaved);
    w.U8(m_flags);
    w.U8(m_streamType);
    for (const Text* text : {&m_title, &m_author, &m_copyright, &m_streamTag})
        w.Counted(text->Get(), text->CountedLength());
    length = static_cast<std::uint16_t>(w.Position());
    w.PutU16At(4, length);
    return block;
}

ClipError CClipFile4::ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) {
    ResetSampleFormat();
    m_codecFlavor = 1;
    m_codecId[0] = '\0';
    m_interleaverId[0] = '\0';

    HeaderReader r(header, length, native != 0);
    const std::uint16_t version = r.U16();
    // Version and revision are checked one at a time, so a wrong value gets its own code before
    // the rest is read.
    if (!r.Ok()) return CLIPERR_IO;
    if (version != 4) return CLIPERR_BADVERSION;
    m_version = version;
    const std::uint16_t revision = r.U16();
    if (!r.Ok()) return CLIPERR_IO;
    if (revision != 0) return CLIPERR_BADREVISION;
    m_revision = revision;

    // Fields are taken only from inside the header length that was read.
    const std::uint16_t headerLength = r.U16();
    const std::uint16_t flavor = r.U16();
    const std::uint32_t granularity = r.U32();
    const std::uint32_t dataLength = r.U32();
    const std::uint32_t bytesPerMinute = r.U32();
    const std::uint32_t bytesPerMinute2 = r.U32();
    const std::uint16_t units = r.U16();
    const std::uint16_t unitBytes = r.U16();
    const std::uint32_t reserved = r.U32();
    const std::uint32_t rate = r.U32();
    const std::uint16_t bits = r.U16();
    const std::uint16_t channels = r.U16();
    std::uint8_t idLength = 0;
    const std::uint8_t* interleaverId = r.Counted(idLength);
    const std::uint8_t interleaverIdLength = idLength;
    const std::uint8_t* codecId = r.Counted(idLength);
    const std::uint8_t codecIdLength = idLength;
    const std::uint8_t interleaved = r.U8();
    const std::uint8_t flags = r.U8();
    const std::uint8_t streamType = r.U8();
    std::uint8_t textLength[4] = {};
    const std::uint8_t* text[4] = {};
    for (int i = 0; i < 4; ++i) text[i] = r.Counted(textLength[i]);
    // This one check covers every read above; until it passes, nothing in the object has changed
    // beyond the defaults set at the top.
    if (!r.Ok()) return CLIPERR_IO;

    // The header length is taken from the header itself and is not compared with the length passed
    // in.
    m_headerLength = headerLength;
    m_codecFlavor = flavor;
    m_granularity = granularity;
    m_dataLength = dataLength;
    m_bytesPerMinute = bytesPerMinute;
    m_bytesPerMinute2 = bytesPerMinute2;
    // A unit count of 0 becomes 1. Block size and seek unit are both units times unit bytes (for
    // example 12 × 228 = 2736) until MakeInterleaver replaces them.
    m_units = units == 0 ? 1 : units;
    m_unitBytes = unitBytes;
    m_reserved = reserved;
    m_rateFixed = rate;
    m_rateFloat = RateFromFixed(rate);
    m_bits = bits;
    m_channels = channels;
    m_blockBytes = m_seekUnit = std::uint32_t{m_units} * m_unitBytes;
    // Keeps at most 4 bytes of an id and terminates it.
    const auto copyId = [](char* id, const std::uint8_t* bytes, std::uint8_t n) {
        const std::uint8_t kept = std::min<std::uint8_t>(n, 4);
        std::copy_n(bytes, kept, id);
        id[kept] = '\0';
    };
    copyId(m_interleaverId, interleaverId, interleaverIdLength);
    copyId(m_codecId, codecId, codecIdLength);
    m_interleaved = interleaved;
    m_flags = flags;
    m_streamType = streamType;
    Text* texts[4] = {&m_title, &m_author, &m_copyright, &m_streamTag};
    for (int i = 0; i < 4; ++i) texts[i]->AssignCounted(text[i], textLength[i]);
    m_duration = ComputeDuration();
    // The parse result is whatever the interleaver set-up returns; ReadHeader accepts anything
    // from it except CLIPERR_IO.
    return MakeInterleaver();
}

ClipError CClipFile4::ReadHeader() {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    if (const ClipError e = ExpectU32(kClipMagic)) return e;
    // Chunks are searched from offset 8, past the magic, version and revision; the header starts 8
    // bytes into its chunk, after the tag and size words.
    std::uint32_t offset = 8;
    if (FindChunk(kChunkTagQd4, offset) != CLIPERR_NONE) return CLIPERR_NOCHUNK;
    const std::uint64_t headerStart = std::uint64_t{offset} + 8;
    if (headerStart > UINT32_MAX) return CLIPERR_IO;
    m_headerStart = static_cast<std::uint32_t>(headerStart);
    if (m_stream->Seek(m_headerStart, QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_IO;
    std::uint16_t version = 0, revision = 0, headerLength = 0;
    // The first three words are read only to learn the length; the stream is then sought back and
    // the whole header, these words included, is read at once.
    if (ReadU16Ordered(version, 1) != CLIPERR_NONE || version != 4) return CLIPERR_IO;
    if (ReadU16Ordered(revision, 1) != CLIPERR_NONE || revision != 0) return CLIPERR_IO;
    if (ReadU16Ordered(headerLength, 1) != CLIPERR_NONE) return CLIPERR_IO;

    // At least one byte is allocated, so a length of 0 never asks for an empty array.
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[headerLength ? headerLength : 1]);
    if (!block) return CLIPERR_NOMEMORY;
    if (m_stream->Seek(m_headerStart, QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_IO;
    if (m_stream->Read(block.get(), headerLength) != headerLength) return CLIPERR_IO;
    // The data start and the data-length field are 32-bit offsets.
    if (!HeaderFitsAt(m_headerStart, headerLength)) return CLIPERR_IO;
    // A header that ends before its fields do cannot be read; the interleaver set-up's
    // answer is not a reason to refuse the file.
    if (ParseHeader(block.get(), headerLength, 0) == CLIPERR_IO) return CLIPERR_IO;
    // For example, with the chunk at 8 the header starts at 16; with a length of 100, the data
    // starts at 116 and the data-length word sits at 28, after version, revision, length, flavor
    // and granularity.
    m_dataStart = m_headerStart + headerLength;
    m_dataLengthField = m_headerStart + 12;
    return CLIPERR_NONE;
}

// Unlike version 3, the header is written at the stream's current position, with no rewind, and
// its bytes are added to an open chunk's count.
ClipError CClipFile4::WriteHeader() {
    std::uint16_t length = 0;
    std::unique_ptr<std::uint8_t[]> block(SerializeHeader(length, 0));
    if (!block) return CLIPERR_NOMEMORY;
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int64_t position = m_stream->Tell();
    if (!HeaderFitsAt(position, length)) return CLIPERR_IO;
    m_headerStart = static_cast<std::uint32_t>(position);
    if (m_stream->Write(block.get(), length) != length) return CLIPERR_IO;
    m_dataStart = m_headerStart + length;
    m_dataLengthField = m_headerStart + 12;
    if (m_chunkOpen) m_chunkBytes += length;
    return CLIPERR_NONE;
}

// The caller's bytes are written unchanged at the current position. Unlike WriteHeader, no open
// chunk is credited, and the fields are not re-read.
ClipError CClipFile4::WriteRawHeader(const std::uint8_t* header, std::uint16_t length) {
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int64_t position = m_stream->Tell();
    if (!HeaderFitsAt(position, length)) return CLIPERR_IO;
    m_headerStart = static_cast<std::uint32_t>(position);
    if (m_stream->Write(header, length) != length) return CLIPERR_IO;
    m_dataStart = m_headerStart + length;
    m_dataLengthField = m_headerStart + 12;
    return CLIPERR_NONE;
}

// size is both read and written: its incoming value becomes the chunk size word, and on return it
// holds 16, the bytes built.
std::uint8_t* CClipFile4::BuildPreamble(std::uint32_t& size) {
    std::uint8_t* block = new (std::nothrow) std::uint8_t[16];
    if (block == nullptr) {
        size = 0;
        return nullptr;
    }
    StoreU32BigEndian(block, kClipMagic);
    StoreU16BigEndian(block + 4, 4);
    StoreU16BigEndian(block + 6, m_revision);
    StoreU32BigEndian(block + 8, kChunkTagQd4);
    StoreU32BigEndian(block + 12, size);
    size = 16;
    return block;
}

ClipError CClipFile4::FindChunk(std::uint32_t tag, std::uint32_t& offset) { return WalkChunks(tag, offset); }

std::uint16_t CClipFile4::GetStreamHandle() { return m_stream ? m_stream->GetHandle() : 0xFFFF; }

// On a failed read, out is set to 0.
ClipError CClipFile4::ReadHeaderLength(std::uint16_t& out) {
    if (ReadU16(out) != CLIPERR_NONE) {
        out = 0;
        return CLIPERR_IO;
    }
    return CLIPERR_NONE;
}

ClipError CClipFile4::ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile) {
    return CClipFile::ReadFrame(buffer, count, fromFile);
}

ClipError CClipFile4::ReadNextBlock(std::uint32_t startOffset) {
    // Interleaved data is read a whole interleaver block at a time into the raw buffer, then put
    // in order into the block buffer; other data goes straight into the block buffer a seek unit
    // at a time.
    const std::uint32_t want = m_interleaved ? m_blockBytes : m_seekUnit;
    const std::uint32_t n = std::min(m_dataRemaining, want);
    if (n == 0) return CLIPERR_END;
    // Interleaved data without an interleaver cannot be put in playing order.
    if (m_interleaved && m_interleaver == nullptr) return CLIPERR_UNSUPPORTED;
    // The buffer is checked against the full wanted size, not only against the bytes to be read.
    if (m_blockBuffer == nullptr || want > m_blockBufferBytes) return CLIPERR_UNSUPPORTED;
    if (m_stream == nullptr) return CLIPERR_IO;

    const std::int32_t got = m_stream->Read(m_interleaved ? m_rawBlockBuffer : m_blockBuffer, n);
    if (got < 0) {
        m_dataRemaining = 0;
        return CLIPERR_IO;
    }
    m_dataRemaining -= static_cast<std::uint32_t>(got);
    // produced starts as the number of bytes read; for interleaved data the deinterleaver replaces
    // it with its own count.
    std::uint16_t produced = static_cast<std::uint16_t>(got);
    if (m_interleaved) {
        // Only whole blocks are put back in order; a block cut short ends the data.
        if (const ClipError e = m_interleaver->Deinterleave(m_rawBlockBuffer, static_cast<std::uint16_t>(got),
                                                            m_blockBuffer, &produced, nullptr))
            return e;
    }
    // produced must be more than startOffset, the bytes skipped at the front, or nothing is left
    // to hand out.
    if (produced <= startOffset) {
        // The file ended before its stated data length.
        m_dataRemaining = 0;
        m_bytesLeftInBlock = 0;
        return CLIPERR_END;
    }
    m_blockReadOffset = startOffset;
    m_bytesLeftInBlock = produced - startOffset;
    // Counts down the blocks read after a seek, which sets it to 2, and stops at 0.
    if (m_blockCounter > 0) --m_blockCounter;
    return CLIPERR_NONE;
}

ClipError CClipFile4::SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) {
    if (tenths >= m_duration) return SeekPastEnd(actualTenths);
    // A time past the duration, or an offset past the data end, goes to SeekPastEnd.
    std::uint32_t offset = TimeToOffset(m_bytesPerMinute, tenths, actualTenths);
    if (m_dataEnd <= offset) return SeekPastEnd(actualTenths);
    if (m_interleaved) {
        // Interleaved data can only resume at a seek-unit boundary, so the offset is rounded and
        // the time is recomputed from it; actualTenths then matches where reading resumes.
        offset = RoundToSeekUnit(offset);
        actualTenths = BytesToTime(offset, m_bytesPerMinute);
    }
    // The counter is set on every seek, whether the data is interleaved or not.
    m_blockCounter = 2;
    return SeekToDataOffset(offset);
}
