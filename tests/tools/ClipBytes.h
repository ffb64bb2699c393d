// Compressed audio files assembled byte by byte for the tools' tests, independent of the
// library's writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct V3Clip {
    std::string title, author, copyright, streamTag;
    std::uint8_t flags = 0;
    std::string codecId = "lpcJ";
    std::uint16_t flavor = 1;
    std::uint32_t granularity = 20;
    std::uint32_t bytesPerMinute = 60000;
    std::optional<std::uint32_t> dataLength; // default: data.size()
    Bytes data;
};

struct V4Clip {
    std::string interleaverId = "Int4";
    std::string codecId = "28_8";
    std::uint16_t flavor = 2;
    std::uint32_t granularity = 38;
    std::uint32_t bytesPerMinute = 114000;
    std::uint16_t units = 12, unitBytes = 228;
    std::uint32_t rate = 0x1F400000;
    std::uint16_t bits = 16, channels = 1;
    std::uint8_t interleaved = 1;
    std::uint8_t flags = 0;
    std::uint8_t streamType = 0;
    std::string title, author, copyright, streamTag;
    std::optional<std::uint32_t> dataLength; // default: data.size()
    Bytes data;                              // as stored
    bool finished = true;                    // chunk size, padding and chunk table written
};

Bytes Build(const V3Clip& clip);
Bytes Build(const V4Clip& clip);

inline constexpr std::size_t kInt4Block = 2736;
// Whole "Int4" blocks from playing order to stored order: stored cell k of a block holds
// natural cell 12 * (k % 6) + k / 6 (cells of 38 bytes).
Bytes Interleave4(const Bytes& natural);
// Deterministic, varied bytes.
Bytes Pattern(std::size_t size, std::uint32_t seed);
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to);
Bytes Concat(const Bytes& a, const Bytes& b);
