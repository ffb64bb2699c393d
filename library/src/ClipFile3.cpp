// Version-3 files: magic, header block, data; no chunks and no interleaving.
#include "qdclip/ClipFile3.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "HeaderCursor.h"
#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFormat.h"

namespace {

// The fixed part is 18 bytes of fields (three 16-bit and three 32-bit), plus the flags byte and
// one count byte for each of the five counted strings: 18 + 1 + 5.
constexpr std::uint16_t kFixedBlockBytes = 24;
// This is the file offset of the data-length word: 4 bytes of magic, then version, block length
// and flavor (6 bytes), then granularity and bytes per minute (8 bytes).
constexpr std::uint32_t kDataLengthField = 18;

} // namespace

// The defaults are 12 units of 240 bytes, not interleaved. The interleaver is built from its id at
// once, and if none comes back the data is read in 2880-byte blocks.
CClipFile3::CClipFile3() {
    m_version = 3;
    m_revision = 0;
    ResetSampleFormat();
    m_granularity = 20;
    m_units = 12;
    m_unitBytes = 240;
    m_interleaved = 0;
    SetInterleaver(kInterleaver3Id);
}

// Only the magic word is written here; WriteHeader later rewinds and writes the magic again,
// followed by the header block.
ClipError CClipFile3::WriteFileStart() {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    if (const ClipError e = WriteU32(kClipMagic)) return e;
    // A file that takes not even its first bytes is refused here, not at its first block.
    return m_stream->Flush();
}

// This must equal what SerializeHeader writes; the codec id is counted up to its terminator inside
// the array.
std::uint16_t CClipFile3::HeaderSize() {
    return static_cast<std::uint16_t>(kFixedBlockBytes + m_title.CountedLength() + m_author.CountedLength() +
                                      m_copyright.CountedLength() + m_streamTag.CountedLength() +
                                      std::char_traits<char>::length(m_codecId));
}

std::uint8_t* CClipFile3::SerializeHeader(std::uint16_t& length, std::uint16_t native) {
    const std::uint16_t size = HeaderSize();
    std::uint8_t* block = new (std::nothrow) std::uint8_t[size];
    if (block == nullptr) {
        length = 0;
        return nullptr;
    }
    HeaderWriter w(block, size, native != 0);
    w.U16(3);
    w.U16(0); // block length - 4, filled in last
    w.U16(m_codecFlavor);
    w.U32(m_granularity);
    w.U32(m_bytesPerMinute);
    w.U32(m_dataLength);
    for (const Text* text : {&m_title, &m_author, &m_copyright, &m_streamTag})
        w.Counted(text->Get(), text->CountedLength());
    w.U8(m_flags);
    w.Counted(m_codecId, static_cast<std::uint8_t>(std::char_traits<char>::length(m_codecId)));
    // The length word holds the block length less its first 4 bytes, written after the rest once
    // that length is known. With all texts and the codec id empty, the block is 24 bytes and the
    // word is 20.
    length = static_cast<std::uint16_t>(w.Position());
    w.PutU16At(2, static_cast<std::uint16_t>(length - 4));
    return block;
}

ClipError CClipFile3::ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) {
    m_version = 3;
    ResetSampleFormat();
    m_codecId[0] = '\0';
    m_codecFlavor = 1;

    // Defaults are set before anything is read, so a failing header leaves those defaults rather
    // than earlier values. The parsed fields are stored only once every read has succeeded.
    HeaderReader r(header, length, native != 0);
    const std::uint16_t version = r.U16();
    if (!r.Ok()) return CLIPERR_IO;
    // A readable but different version gives CLIPERR_BADVERSION, while a block too short even to
    // hold the version gives CLIPERR_IO.
    if (version != 3) return CLIPERR_BADVERSION;
    const std::uint16_t stored = r.U16();
    const std::uint16_t flavor = r.U16();
    const std::uint32_t granularity = r.U32();
    const std::uint32_t bytesPerMinute = r.U32();
    const std::uint32_t dataLength = r.U32();
    std::uint8_t textLength[4] = {};
    const std::uint8_t* text[4] = {};
    for (int i = 0; i < 4; ++i) text[i] = r.Counted(textLength[i]);
    if (!r.Ok()) return CLIPERR_IO;
    // The flags byte and the codec id are optional: a block may end before either.
    std::uint8_t flags = 0;
    if (!r.AtEnd()) flags = r.U8();
    std::uint8_t idLength = 0;
    const std::uint8_t* codecId = nullptr;
    if (!r.AtEnd()) codecId = r.Counted(idLength);
    if (!r.Ok()) return CLIPERR_IO;

    // The stored word leaves out the version and length words, so 4 is added back.
    m_headerLength = static_cast<std::uint16_t>(stored + 4);
    m_codecFlavor = flavor;
    m_granularity = granularity;
    m_bytesPerMinute = m_bytesPerMinute2 = bytesPerMinute;
    m_dataLength = dataLength;
    Text* texts[4] = {&m_title, &m_author, &m_copyright, &m_streamTag};
    for (int i = 0; i < 4; ++i) texts[i]->AssignCounted(text[i], textLength[i]);
    const char* tag = m_streamTag.Get();
    // Only these two spellings set the stream type; any other tag leaves it as it was.
    if (tag != nullptr && (std::strcmp(tag, "LIVE") == 0 || std::strcmp(tag, "live") == 0)) m_streamType = 2;
    m_flags = flags;
    // At most 4 bytes of the codec id are kept and the rest are dropped.
    const std::uint8_t kept = std::min<std::uint8_t>(idLength, 4);
    if (kept) std::copy_n(codecId, kept, m_codecId);
    m_codecId[kept] = '\0';
    m_duration = ComputeDuration();
    return CLIPERR_NONE;
}

ClipError CClipFile3::ReadHeader() {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    m_headerStart = 4;
    if (const ClipError e = ExpectU32(kClipMagic)) return e;
    std::uint16_t version = 0;
    // Version and length are read ahead only to size the block; the stream is then sought back to
    // 4 and the whole block, these two words included, is read in one go.
    if (ReadU16(version) != CLIPERR_NONE || version != 3) return CLIPERR_IO;
    std::uint16_t stored = 0;
    if (ReadU16(stored) != CLIPERR_NONE) return CLIPERR_IO;
    // The block runs from the version word to the end of the codec id: stored + 4 bytes.
    const std::uint32_t blockLength = std::uint32_t{stored} + 4;
    if (blockLength > 0xFFFF) return CLIPERR_IO;
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[blockLength]);
    if (!block) return CLIPERR_NOMEMORY;
    if (m_stream->Seek(4, QD_SEEK_SET) != CLIPERR_NONE) return CLIPERR_IO;
    if (m_stream->Read(block.get(), blockLength) != static_cast<std::int32_t>(blockLength)) return CLIPERR_IO;
    // Only CLIPERR_IO refuses the file, since the version was already checked above. With a stored
    // word of 20, the block is 24 bytes and the data starts at 28.
    if (ParseHeader(block.get(), static_cast<std::uint16_t>(blockLength), 0) == CLIPERR_IO) return CLIPERR_IO;
    m_headerStart = 4;
    m_dataLengthField = kDataLengthField;
    m_dataStart = blockLength + 4;
    return CLIPERR_NONE;
}

ClipError CClipFile3::WriteHeader() {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    m_headerStart = 4;
    if (const ClipError e = WriteU32(kClipMagic)) return e;
    std::uint16_t length = 0;
    std::unique_ptr<std::uint8_t[]> block(SerializeHeader(length, 0));
    if (!block) return CLIPERR_NOMEMORY;
    m_headerLength = length;
    if (m_stream->Write(block.get(), length) != length) return CLIPERR_IO;
    m_dataStart = std::uint32_t{m_headerLength} + 4;
    // This gives 4 + 14 = 18, the same place as kDataLengthField.
    m_dataLengthField = m_headerStart + 14;
    return CLIPERR_NONE;
}

ClipError CClipFile3::WriteRawHeader(const std::uint8_t* header, std::uint16_t length) {
    if (m_stream == nullptr || m_stream->Rewind() != CLIPERR_NONE) return CLIPERR_IO;
    if (const ClipError e = WriteU32(kClipMagic)) return e;
    // The caller's bytes go out unchanged. ReadHeader then re-parses them from the stream so the
    // fields match, and its result is ignored.
    const bool written = m_stream->Write(header, length) == length;
    m_dataLengthField = kDataLengthField;
    if (!written) return CLIPERR_IO;
    ReadHeader();
    return CLIPERR_NONE;
}

std::uint8_t* CClipFile3::BuildPreamble(std::uint32_t& size) {
    std::uint8_t* block = new (std::nothrow) std::uint8_t[4];
    if (block == nullptr) {
        size = 0;
        return nullptr;
    }
    StoreU32BigEndian(block, kClipMagic);
    size = 4;
    return block;
}

// Returns 0xFFFF when no stream is attached, the same value a memory stream reports.
std::uint16_t CClipFile3::GetStreamHandle() { return m_stream ? m_stream->GetHandle() : 0xFFFF; }

ClipError CClipFile3::ReadNextBlock(std::uint32_t startOffset) {
    // Reads a whole block or whatever is left of the data, whichever is smaller: with 1000 bytes
    // left and a 2880-byte block, it reads 1000.
    const std::uint32_t n = std::min(m_blockBytes, m_dataRemaining);
    if (n == 0) return CLIPERR_END;
    if (m_blockBuffer == nullptr || n > m_blockBufferBytes) return CLIPERR_UNSUPPORTED;
    if (m_stream == nullptr) return CLIPERR_IO;
    const std::int32_t got = m_stream->Read(m_blockBuffer, n);
    if (got < 0) {
        m_dataRemaining = 0;
        return CLIPERR_IO;
    }
    // Only the bytes actually read are taken off the remaining count, and the first startOffset
    // bytes of the block are skipped.
    m_dataRemaining -= static_cast<std::uint32_t>(got);
    // Only the bytes read are handed out; none at all means the file ended early.
    if (static_cast<std::uint32_t>(got) <= startOffset) {
        m_dataRemaining = 0;
        m_bytesLeftInBlock = 0;
        return CLIPERR_END;
    }
    m_blockReadOffset = startOffset;
    m_bytesLeftInBlock = static_cast<std::uint32_t>(got) - startOffset;
    return CLIPERR_NONE;
}

ClipError CClipFile3::SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) {
    // A time past the duration, or an offset past the data end, goes to SeekPastEnd; otherwise the
    // computed offset is used with no rounding to a unit.
    if (tenths >= m_duration) return SeekPastEnd(actualTenths);
    const std::uint32_t offset = TimeToOffset(m_bytesPerMinute, tenths, actualTenths);
    if (m_dataEnd <= offset) return SeekPastEnd(actualTenths);
    return SeekToDataOffset(offset);
}
