// Compressed audio files assembled byte by byte, independent of the library's writers: the one
// builder of file images for every test suite.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Appends big-endian integers, counted strings and raw bytes; patches numbers already appended.
class ByteBuilder {
public:
    ByteBuilder& U8(std::uint32_t v);
    ByteBuilder& U16(std::uint32_t v);
    ByteBuilder& U32(std::uint32_t v);
    ByteBuilder& Raw(const std::string& text);
    ByteBuilder& Raw(const Bytes& bytes);
    ByteBuilder& Counted(const std::string& text);
    ByteBuilder& Zeros(std::size_t n) { return Fill(n, 0); }
    ByteBuilder& Fill(std::size_t n, std::uint8_t value);
    void PutU16At(std::size_t at, std::uint16_t v);
    void PutU32At(std::size_t at, std::uint32_t v);
    const Bytes& Get() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

// The four bytes every file starts with, typed here apart from the library's own constant.
inline constexpr std::uint32_t kFileMagic = 0x2E7164FD;
// The magic and the two version words (version, 0) that open a file of that version, 4 for the chunked form.
Bytes Preamble(std::uint16_t version = 4);

// Every field of a version-4 header, with the values the writers of the system use by default.
struct V4Fields {
    std::uint16_t flavor = 2;
    std::uint32_t granularity = 20;
    std::optional<std::uint32_t> dataLength; // default: the data's size (0 for a header alone)
    std::uint32_t bytesPerMinute = 60000;
    std::optional<std::uint32_t> bytesPerMinute2; // default: bytesPerMinute
    std::uint16_t units = 12;
    std::uint16_t unitBytes = 228;
    std::uint32_t reserved = 0;
    std::uint32_t rate = 0x1F400000;
    std::uint16_t bits = 16;
    std::uint16_t channels = 1;
    std::string interleaverId = "Int4";
    std::string codecId = "28_8";
    std::uint8_t interleaved = 1;
    std::uint8_t flags = 0;
    std::uint8_t streamType = 0;
    std::string title, author, copyright, streamTag;
    int statedLength = -1; // header length to store; -1: the real one
    std::uint16_t version = 4;
    std::uint16_t revision = 0;
};

// The header bytes (from the header's version word on).
Bytes V4Header(const V4Fields& f);
// Magic, version words and the ".qd4" chunk around a header block and data; finished: with the chunk's
// size, its padding and a two-entry chunk table, else with chunk size 0 and nothing after the data.
Bytes V4Wrap(const Bytes& header, const Bytes& data, bool finished = true);
// The two-entry chunk table (the ".qd4" chunk at 8, the table itself at tableAt) that ends a finished file.
Bytes V4ChunkTable(std::uint32_t tableAt);
// A finished version-4 file.
Bytes V4File(const V4Fields& f, const Bytes& data);

struct V3Fields {
    std::uint16_t flavor = 1;
    std::uint32_t granularity = 20;
    std::uint32_t bytesPerMinute = 60000;
    std::optional<std::uint32_t> dataLength; // default: the data's size (0 for a block alone)
    std::string title, author, copyright, streamTag;
    std::uint8_t flags = 0;
    std::string codecId = "lpcJ";
    bool withFlags = true;   // false: the block ends after the stream tag
    bool withCodecId = true; // false: the block ends after the flags byte
    int statedS = -1;        // value at offset 6; -1: block length - 4
};

// The header block (version word onward).
Bytes V3Block(const V3Fields& f);
// Magic, header block, data.
Bytes V3File(const V3Fields& f, const Bytes& data);

// A whole clip with its data, as the tools' tests describe their inputs and outputs.
struct V3Clip : V3Fields {
    Bytes data;
};
// Version 4 at the codec's own rate: 38-byte granules, 114000 bytes a minute.
struct V4Clip : V4Fields {
    V4Clip() {
        granularity = 38;
        bytesPerMinute = 114000;
    }
    Bytes data;           // as stored
    bool finished = true; // chunk size, padding and chunk table written
};
Bytes Build(const V3Clip& clip);
Bytes Build(const V4Clip& clip);

inline constexpr std::size_t kInt4Block = 2736;
// Natural cell k of "Int4" in stored cell position: stored cell k of a block holds natural cell
// 12 * (k % 6) + k / 6 (cells of 38 bytes).
inline std::size_t NaturalCellOfStored(std::size_t k) { return 12 * (k % 6) + k / 6; }
// Whole "Int4" blocks from playing order to stored order, done here independently.
Bytes Interleave4(const Bytes& natural);
// A 38-byte cell with bit 0 of each of its 32 fields cleared (fields of 9 and 10 bits, LSB first).
Bytes ClearFieldLowBits(const std::uint8_t* cell);

// Bytes that differ from block to block and from unit to unit.
Bytes Pattern(std::size_t n, std::uint32_t seed = 1);
// Data bytes whose value tells their offset.
Bytes CountingBytes(std::size_t n);
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to);
Bytes Concat(const Bytes& a, const Bytes& b);
// Hex text of bytes for readable failure messages.
std::string Hex(const Bytes& bytes);
