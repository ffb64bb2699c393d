// Files assembled byte by byte: little- and big-endian pieces appended in order, for the readers of RIFF and
// AU files and of their chunks.
#pragma once

#include <cstdint>
#include <vector>

class Bytes {
public:
    Bytes& Tag(const char (&four)[5]);
    Bytes& Le16(std::uint16_t v);
    Bytes& Le32(std::uint32_t v);
    Bytes& Be32(std::uint32_t v);
    Bytes& Raw(const std::vector<std::uint8_t>& more);
    Bytes& Fill(std::size_t n, std::uint8_t value);
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};
