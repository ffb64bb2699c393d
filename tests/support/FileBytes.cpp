/*
 * Appends each piece at the end in call order: four-character tags, little-endian 16- and 32-bit
 * numbers low byte first, big-endian 32-bit numbers high byte first, raw vectors and runs of one
 * value.
 */
#include "FileBytes.h"

Bytes& Bytes::Tag(const char (&four)[5]) {
    // The literal's fifth char, its terminating zero, is left out.
    m_bytes.insert(m_bytes.end(), four, four + 4);
    return *this;
}

Bytes& Bytes::Le16(std::uint16_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

Bytes& Bytes::Le32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

Bytes& Bytes::Be32(std::uint32_t v) {
    for (int i = 3; i >= 0; --i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

Bytes& Bytes::Raw(const std::vector<std::uint8_t>& more) {
    m_bytes.insert(m_bytes.end(), more.begin(), more.end());
    return *this;
}

Bytes& Bytes::Fill(std::size_t n, std::uint8_t value) {
    m_bytes.insert(m_bytes.end(), n, value);
    return *this;
}
