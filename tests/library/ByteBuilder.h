// Builds file images byte by byte, big-endian, for fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Appends bytes to a growing vector, writing each multi-byte value most significant byte first.
// The appending methods return *this so calls chain; PutU16At and PutU32At overwrite bytes already
// written, which lets a length field be filled in once the rest of the image is built.
class ByteBuilder {
public:
    ByteBuilder& U8(std::uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    // U16(0x1234) appends 0x12 and then 0x34.
    ByteBuilder& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v >> 8)).U8(static_cast<std::uint8_t>(v)); }
    ByteBuilder& U32(std::uint32_t v) {
        // Built from two U16 calls, high half first, so 0x01020304 appends 01 02 03 04.
        return U16(static_cast<std::uint16_t>(v >> 16)).U16(static_cast<std::uint16_t>(v));
    }
    ByteBuilder& Text(const std::string& s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A one-byte length followed by the text itself, with no terminator.
    ByteBuilder& Counted(const std::string& s) { return U8(static_cast<std::uint8_t>(s.size())).Text(s); }
    ByteBuilder& Fill(std::size_t n, std::uint8_t v) {
        m_bytes.insert(m_bytes.end(), n, v);
        return *this;
    }
    ByteBuilder& Append(const std::vector<std::uint8_t>& more) {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The two bytes at `at` and `at + 1` must already exist; operator[] does not check the index.
    void PutU16At(std::size_t at, std::uint16_t v) {
        m_bytes[at] = static_cast<std::uint8_t>(v >> 8);
        m_bytes[at + 1] = static_cast<std::uint8_t>(v);
    }
    void PutU32At(std::size_t at, std::uint32_t v) {
        PutU16At(at, static_cast<std::uint16_t>(v >> 16));
        PutU16At(at + 2, static_cast<std::uint16_t>(v));
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Values for V4Header, in the order the header writes them; tests change only the fields they
// need.
struct V4HeaderFields {
    std::uint16_t flavor = 2;
    std::uint32_t granularity = 20;
    std::uint32_t dataLength = 0;
    std::uint32_t bytesPerMinute = 60000;
    std::uint16_t units = 12;
    std::uint16_t unitBytes = 228;
    std::string interleaverId = "Int4";
    std::string codecId = "28_8";
    std::uint8_t interleaved = 1;
    std::uint8_t flags = 0;
    std::uint8_t streamType = 0;
    std::string title, author, copyright, streamTag;
};

// The version-4 header block; its length field is the real length.
inline ByteBuilder V4Header(const V4HeaderFields& f) {
    // The version word 4 goes at offset 0 and the length field at offset 4 is written as 0 until
    // the end; data length lands at offset 12 and the interleaver id's count byte at offset 40.
    ByteBuilder h;
    h.U16(4)
        .U16(0)
        .U16(0)
        .U16(f.flavor)
        .U32(f.granularity)
        .U32(f.dataLength)
        .U32(f.bytesPerMinute)
        .U32(f.bytesPerMinute)
        .U16(f.units)
        .U16(f.unitBytes)
        .U32(0)
        .U32(0x1F400000)
        .U16(16)
        .U16(1)
        .Counted(f.interleaverId)
        .Counted(f.codecId)
        .U8(f.interleaved)
        .U8(f.flags)
        .U8(f.streamType)
        .Counted(f.title)
        .Counted(f.author)
        .Counted(f.copyright)
        .Counted(f.streamTag);
    // The stated length is the whole block, version word included.
    h.PutU16At(4, static_cast<std::uint16_t>(h.Size()));
    return h;
}

// A whole version-4 file around a header block and data (padding and chunk table included).
inline std::vector<std::uint8_t> V4File(const ByteBuilder& header, const std::vector<std::uint8_t>& data) {
    ByteBuilder f;
    // Magic, version words, the chunk tag at offset 8 and its size at offset 12, still 0; the
    // header then starts at offset 16.
    f.U32(0x2E7164FD).U16(4).U16(0).U32(0x2E716434).U32(0).Append(header.Bytes()).Append(data);
    while (f.Size() % 4) f.U8(0);
    // The chunk size counts everything after its 16-byte start, padding included: a 70-byte header
    // and 3 data bytes end at 89, pad to 92, and store 76.
    f.PutU32At(12, static_cast<std::uint32_t>(f.Size() - 16));
    const std::uint32_t table = static_cast<std::uint32_t>(f.Size());
    // A table chunk at the padded end: its tag, a content size of 16, then two tag-and-offset
    // pairs, one for the first chunk at 8 and one for the table itself.
    f.U32(0x51645443).U32(16).U32(0x2E716434).U32(8).U32(0x51645443).U32(table);
    return f.Bytes();
}

struct V3HeaderFields {
    std::uint16_t flavor = 1;
    std::uint32_t granularity = 20;
    std::uint32_t bytesPerMinute = 60000;
    std::uint32_t dataLength = 0;
    std::string title, author, copyright, streamTag;
    std::uint8_t flags = 0;
    std::string codecId = "lpcJ";
};

// A whole version-3 file: magic, header block, data.
inline std::vector<std::uint8_t> V3File(const V3HeaderFields& f, const std::vector<std::uint8_t>& data) {
    ByteBuilder b;
    // Magic at offset 0, version 3 at offset 4, a length word at offset 6, then the fields from
    // offset 8; data length lands at offset 18.
    b.U32(0x2E7164FD)
        .U16(3)
        .U16(0)
        .U16(f.flavor)
        .U32(f.granularity)
        .U32(f.bytesPerMinute)
        .U32(f.dataLength)
        .Counted(f.title)
        .Counted(f.author)
        .Counted(f.copyright)
        .Counted(f.streamTag)
        .U8(f.flags)
        .Counted(f.codecId);
    // The length word counts the bytes after itself up to the end of the codec id; the data is
    // appended after this, so it is not counted.
    b.PutU16At(6, static_cast<std::uint16_t>(b.Size() - 8));
    b.Append(data);
    return b.Bytes();
}

// Data bytes whose value tells their offset.
inline std::vector<std::uint8_t> CountingBytes(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The i / 251 term adds one for every 251 bytes: offset 1 holds 7, and offset 251 holds (1757
    // + 1) & 0xFF = 222.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return v;
}
