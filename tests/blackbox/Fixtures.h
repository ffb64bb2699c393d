// Hand-built compressed audio files and helpers shared by the black-box tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"

using Bytes = std::vector<std::uint8_t>;

// Appends big-endian integers, counted strings and raw bytes.
class ByteBuilder {
public:
    ByteBuilder& U8(std::uint32_t v);
    ByteBuilder& U16(std::uint32_t v);
    ByteBuilder& U32(std::uint32_t v);
    ByteBuilder& Raw(const std::string& text);
    ByteBuilder& Raw(const Bytes& bytes);
    ByteBuilder& Counted(const std::string& text);
    ByteBuilder& Zeros(std::size_t n);
    const Bytes& Get() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

// Every field of a version-4 header, with the values the writers of the system use by default.
struct V4Fields {
    std::uint16_t flavor = 2;
    std::uint32_t granularity = 20;
    std::uint32_t dataLength = 0;
    std::uint32_t bytesPerMinute = 60000;
    std::uint32_t bytesPerMinute2 = 60000;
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
// Magic, version words, ".qd4" chunk (header, data, padding) and a two-entry chunk table.
Bytes V4File(const V4Fields& f, const Bytes& data);

struct V3Fields {
    std::uint16_t flavor = 1;
    std::uint32_t granularity = 20;
    std::uint32_t bytesPerMinute = 60000;
    std::uint32_t dataLength = 0;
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

// Bytes that differ from block to block and from unit to unit.
Bytes Pattern(std::size_t n, std::uint32_t seed = 1);

// Natural cell k of "Int4" in stored cell position: the permutation of the "Int4" block.
inline std::size_t NaturalCellOfStored(std::size_t k) { return 12 * (k % 6) + k / 6; }
// One "Int4" block of natural order put into stored order, done here independently.
Bytes InterleaveByHand(const Bytes& natural);
// A 38-byte cell with bit 0 of each of its 32 fields cleared (fields of 9 and 10 bits, LSB first).
Bytes ClearFieldLowBits(const std::uint8_t* cell);

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return m_dir.File(name); }
    // Writes bytes to a file of the test's directory and returns its path.
    std::string MakeFile(const std::string& name, const Bytes& bytes) const { return m_dir.Write(name, bytes); }

    TempDir m_dir;
};

// A walk that never ends kills the test after a few seconds instead of hanging the run.
class LoopGuard {
public:
    explicit LoopGuard(unsigned seconds);
    ~LoopGuard();
    LoopGuard(const LoopGuard&) = delete;
    LoopGuard& operator=(const LoopGuard&) = delete;
};

// Hex text of bytes for readable failure messages.
std::string Hex(const Bytes& bytes);
