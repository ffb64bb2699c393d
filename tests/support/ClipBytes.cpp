/*
 * Builds file images with ByteBuilder, which appends big-endian numbers, one-byte-counted strings
 * and raw bytes, and patches numbers in place once the rest is known. V4Header and V3Block append
 * their fields in order and then write the real length into a slot already reserved; V4Wrap adds
 * the magic, version words and the ".qd4" chunk and, when finished, pads, patches the chunk size
 * and appends the chunk table. The other helpers make test data: the Int4 reordering, low-bit
 * clearing, pseudo-random and offset-coded bytes, slices, joins and hex dumps.
 */
#include "ClipBytes.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

ByteBuilder& ByteBuilder::U8(std::uint32_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

// For 0x1234: U8(0x12) then U8(0x1234), truncated to 0x34; bits above the low 16 are dropped.
ByteBuilder& ByteBuilder::U16(std::uint32_t v) { return U8(v >> 8).U8(v); }

ByteBuilder& ByteBuilder::U32(std::uint32_t v) { return U16(v >> 16).U16(v); }

ByteBuilder& ByteBuilder::Raw(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

ByteBuilder& ByteBuilder::Raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// The count is one byte, so only the low 8 bits of the text's size are stored.
ByteBuilder& ByteBuilder::Counted(const std::string& text) {
    return U8(static_cast<std::uint32_t>(text.size())).Raw(text);
}

ByteBuilder& ByteBuilder::Fill(std::size_t n, std::uint8_t value) {
    m_bytes.insert(m_bytes.end(), n, value);
    return *this;
}

// Both positions must already have been appended; operator[] does not check.
void ByteBuilder::PutU16At(std::size_t at, std::uint16_t v) {
    m_bytes[at] = static_cast<std::uint8_t>(v >> 8);
    m_bytes[at + 1] = static_cast<std::uint8_t>(v);
}

void ByteBuilder::PutU32At(std::size_t at, std::uint32_t v) {
    PutU16At(at, static_cast<std::uint16_t>(v >> 16));
    PutU16At(at + 2, static_cast<std::uint16_t>(v));
}

Bytes Preamble(std::uint16_t version) {
    ByteBuilder b;
    b.U32(kFileMagic).U16(version).U16(0);
    return b.Get();
}

Bytes V4Header(const V4Fields& f) {
    ByteBuilder b;
    b.U16(f.version).U16(f.revision).U16(0).U16(f.flavor).U32(f.granularity).U32(f.dataLength.value_or(0));
    b.U32(f.bytesPerMinute).U32(f.bytesPerMinute2.value_or(f.bytesPerMinute)).U16(f.units).U16(f.unitBytes);
    b.U32(f.reserved).U32(f.rate).U16(f.bits).U16(f.channels);
    b.Counted(f.interleaverId).Counted(f.codecId).U8(f.interleaved).U8(f.flags).U8(f.streamType);
    b.Counted(f.title).Counted(f.author).Counted(f.copyright).Counted(f.streamTag);
    // Offset 4 is the third 16-bit word, after version and revision; a negative statedLength
    // stores the real size.
    const std::size_t length = f.statedLength >= 0 ? static_cast<std::size_t>(f.statedLength) : b.Size();
    b.PutU16At(4, static_cast<std::uint16_t>(length));
    return b.Get();
}

Bytes V4Wrap(const Bytes& header, const Bytes& data, bool finished) {
    ByteBuilder b;
    b.Raw(Preamble()).Raw(".qd4").U32(0).Raw(header).Raw(data);
    if (!finished) return b.Get();
    // Pads to a multiple of four: 45 bytes gets 3 zeros to reach 48, while 48 gets (4 - 0) % 4 =
    // 0.
    b.Zeros((4 - b.Size() % 4) % 4);
    // Offset 12 is the zero written after ".qd4" (8 preamble bytes plus the 4-byte tag); the size
    // excludes those first 16 bytes, so 48 bytes give 32.
    b.PutU32At(12, static_cast<std::uint32_t>(b.Size() - 16));
    // The table begins right after the padding, so its own offset is the padded size.
    b.Raw(V4ChunkTable(static_cast<std::uint32_t>(b.Size())));
    return b.Get();
}

Bytes V4ChunkTable(std::uint32_t tableAt) {
    ByteBuilder b;
    b.Raw("QdTC").U32(16).Raw(".qd4").U32(8).Raw("QdTC").U32(tableAt);
    return b.Get();
}

Bytes V4File(const V4Fields& f, const Bytes& data) {
    V4Fields withLength = f;
    // An unset data length becomes the data's size.
    withLength.dataLength = f.dataLength.value_or(static_cast<std::uint32_t>(data.size()));
    return V4Wrap(V4Header(withLength), data);
}

Bytes V3Block(const V3Fields& f) {
    ByteBuilder b;
    b.U16(3).U16(0).U16(f.flavor).U32(f.granularity).U32(f.bytesPerMinute).U32(f.dataLength.value_or(0));
    b.Counted(f.title).Counted(f.author).Counted(f.copyright).Counted(f.streamTag);
    if (f.withFlags) {
        b.U8(f.flags);
        if (f.withCodecId) b.Counted(f.codecId);
    }
    // Stored at offset 2 of the block; by default the block's size minus its first 4 bytes.
    const std::size_t s = f.statedS >= 0 ? static_cast<std::size_t>(f.statedS) : b.Size() - 4;
    b.PutU16At(2, static_cast<std::uint16_t>(s));
    return b.Get();
}

Bytes V3File(const V3Fields& f, const Bytes& data) {
    V3Fields withLength = f;
    withLength.dataLength = f.dataLength.value_or(static_cast<std::uint32_t>(data.size()));
    ByteBuilder b;
    b.U32(kFileMagic).Raw(V3Block(withLength)).Raw(data);
    return b.Get();
}

// A V3Clip is its own V3Fields, so it is passed as the fields and its data as the data.
Bytes Build(const V3Clip& clip) { return V3File(clip, clip.data); }

Bytes Build(const V4Clip& clip) {
    V4Fields withLength = clip;
    withLength.dataLength = clip.dataLength.value_or(static_cast<std::uint32_t>(clip.data.size()));
    // Unlike V4File, passes the clip's finished flag on to V4Wrap.
    return V4Wrap(V4Header(withLength), clip.data, clip.finished);
}

// Each 2736-byte block is 72 cells of 38 bytes; stored cell k takes natural cell 12 * (k % 6) + k
// / 6, so k = 7 takes cell 13.
Bytes Interleave4(const Bytes& natural) {
    assert(natural.size() % kInt4Block == 0);
    Bytes stored(natural.size());
    for (std::size_t block = 0; block < natural.size(); block += kInt4Block) {
        for (std::size_t k = 0; k < 72; ++k)
            std::copy_n(natural.begin() + static_cast<std::ptrdiff_t>(block + NaturalCellOfStored(k) * 38), 38,
                        stored.begin() + static_cast<std::ptrdiff_t>(block + k * 38));
    }
    return stored;
}

Bytes ClearFieldLowBits(const std::uint8_t* cell) {
    Bytes out(cell, cell + 38);
    for (unsigned f = 0; f < 32; ++f) {
        // Fields come in 9- and 10-bit pairs, 19 bits a pair: field 3 starts at 19 + 9 = 28, byte
        // 3 bit 4, and 16 pairs fill 304 bits, the 38 bytes.
        const unsigned bit = 19 * (f / 2) + 9 * (f % 2);
        out[bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
    return out;
}

Bytes Pattern(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    // The seed is scrambled once, then each byte takes bits 16 to 23 of the next
    // linear-congruential step.
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& byte : out) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

Bytes CountingBytes(std::size_t n) {
    Bytes v(n);
    // The i / 251 term shifts every run of 251 bytes, so the value does not simply repeat every
    // 256 offsets.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return v;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    // Requires from <= to <= size; the iterators are not checked.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

std::string Hex(const Bytes& bytes) {
    std::string out;
    char two[4];
    for (auto b : bytes) {
        // Four chars hold two hex digits, a space and the terminator.
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}
