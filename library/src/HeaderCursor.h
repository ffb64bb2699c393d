// Bounded cursors over a serialised header: the reader never looks past the length it was
// given, the writer never past its block. Integers are big-endian, or little-endian when native is set.
#pragma once

#include <cstddef>
#include <cstdint>

class HeaderReader {
public:
    HeaderReader(const std::uint8_t* bytes, std::size_t length, bool native)
            : m_bytes(bytes), m_length(length), m_native(native) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    // A counted string: its count byte and then n bytes; returns the bytes (null when short).
    const std::uint8_t* Counted(std::uint8_t& n);
    void SeekTo(std::size_t position) { m_position = position; }
    std::size_t Position() const { return m_position; }
    bool AtEnd() const { return m_position >= m_length; }
    // False once any read ran past the length.
    bool Ok() const { return m_ok; }

private:
    bool Take(std::size_t n);

    const std::uint8_t* m_bytes;
    std::size_t m_length;
    std::size_t m_position = 0;
    bool m_native;
    bool m_ok = true;
};

class HeaderWriter {
public:
    HeaderWriter(std::uint8_t* bytes, std::size_t capacity, bool native)
            : m_bytes(bytes), m_capacity(capacity), m_native(native) {}

    void U8(std::uint8_t value);
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    // A counted string of n bytes (text may be null when n is 0).
    void Counted(const char* text, std::uint8_t n);
    void PutU16At(std::size_t position, std::uint16_t value);
    std::size_t Position() const { return m_position; }

private:
    std::uint8_t* Reserve(std::size_t n);

    std::uint8_t* m_bytes;
    std::size_t m_capacity;
    std::size_t m_position = 0;
    bool m_native;
};
