/*
 * Reads and writes the integers and counted strings of a serialised header through two cursors,
 * each moving a position over a fixed span of bytes. Every reader call first asks Take whether n
 * more bytes lie within the length. One refusal sets m_ok false for good, so every later read
 * returns 0 and a caller can check Ok once after a run of reads. The writer reserves room the same
 * way but simply drops a write that would pass its capacity. PutU16At stores a value at an earlier
 * position without moving the cursor.
 */
#include "HeaderCursor.h"

#include <cstring>

#include "qdclip/ByteOrder.h"

// Checking n <= m_length first lets m_length - n stand in for m_position + n, which could wrap; a
// SeekTo past the end also fails here.
bool HeaderReader::Take(std::size_t n) {
    if (!m_ok || n > m_length || m_position > m_length - n) {
        m_ok = false;
        return false;
    }
    return true;
}

std::uint8_t HeaderReader::U8() {
    if (!Take(1)) return 0;
    return m_bytes[m_position++];
}

std::uint16_t HeaderReader::U16() {
    if (!Take(2)) return 0;
    const std::uint8_t* p = m_bytes + m_position;
    m_position += 2;
    // Native order is little-endian: bytes 0x34, 0x12 give 0x1234.
    return m_native ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : LoadU16BigEndian(p);
}

std::uint32_t HeaderReader::U32() {
    if (!Take(4)) return 0;
    const std::uint8_t* p = m_bytes + m_position;
    m_position += 4;
    if (!m_native) return LoadU32BigEndian(p);
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

const std::uint8_t* HeaderReader::Counted(std::uint8_t& n) {
    n = U8();
    // A short string still consumes its count byte; n is zeroed so no length is returned without
    // its bytes.
    if (!Take(n)) {
        n = 0;
        return nullptr;
    }
    const std::uint8_t* p = m_bytes + m_position;
    m_position += n;
    return p;
}

std::uint8_t* HeaderWriter::Reserve(std::size_t n) {
    if (m_position + n > m_capacity) return nullptr; // sized by HeaderSize: cannot happen
    std::uint8_t* p = m_bytes + m_position;
    m_position += n;
    return p;
}

void HeaderWriter::U8(std::uint8_t value) {
    if (std::uint8_t* p = Reserve(1)) *p = value;
}

void HeaderWriter::U16(std::uint16_t value) {
    if (std::uint8_t* p = Reserve(2)) {
        if (m_native) {
            p[0] = static_cast<std::uint8_t>(value);
            p[1] = static_cast<std::uint8_t>(value >> 8);
        } else {
            StoreU16BigEndian(p, value);
        }
    }
}

void HeaderWriter::U32(std::uint32_t value) {
    if (std::uint8_t* p = Reserve(4)) {
        if (m_native) {
            for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        } else {
            StoreU32BigEndian(p, value);
        }
    }
}

void HeaderWriter::Counted(const char* text, std::uint8_t n) {
    U8(n);
    if (n == 0) return;
    if (std::uint8_t* p = Reserve(n)) std::memcpy(p, text, n);
}

void HeaderWriter::PutU16At(std::size_t position, std::uint16_t value) {
    if (position + 2 > m_capacity) return;
    if (m_native) {
        m_bytes[position] = static_cast<std::uint8_t>(value);
        m_bytes[position + 1] = static_cast<std::uint8_t>(value >> 8);
    } else {
        StoreU16BigEndian(m_bytes + position, value);
    }
}
