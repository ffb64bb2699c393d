/*
 * Serialises test clips as big-endian bytes. Put16 and Put32 write the most significant byte
 * first, and PutCounted writes a one-byte length followed by the characters. Each Build writes a
 * size placeholder and patches it once the size is known. A version 3 file is magic, header block,
 * then data. A version 4 file wraps its header and data in a chunk; when finished, it pads that to
 * four bytes and appends a chunk table.
 */
#include "ClipBytes.h"

#include <cassert>

namespace {

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

void PutCounted(Bytes& b, const std::string& s) {
    // Only the low byte of the size is stored, so the count matches only for strings up to 255
    // characters.
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

void PutMagic(Bytes& b) { b.insert(b.end(), {0x2E, 0x71, 0x64, 0xFD}); }

} // namespace

Bytes Build(const V3Clip& c) {
    Bytes block; // from the version word on
    Put16(block, 3);
    Put16(block, 0); // S, filled below
    Put16(block, c.flavor);
    Put32(block, c.granularity);
    Put32(block, c.bytesPerMinute);
    Put32(block, c.dataLength.value_or(static_cast<std::uint32_t>(c.data.size())));
    PutCounted(block, c.title);
    PutCounted(block, c.author);
    PutCounted(block, c.copyright);
    PutCounted(block, c.streamTag);
    block.push_back(c.flags);
    PutCounted(block, c.codecId);
    // S counts the bytes after the version and S words. With empty strings, flags 0 and codecId
    // "lpcJ", the block is 28 bytes, so S is 24.
    const std::size_t s = block.size() - 4;
    block[2] = static_cast<std::uint8_t>(s >> 8);
    block[3] = static_cast<std::uint8_t>(s);
    Bytes file;
    PutMagic(file);
    file.insert(file.end(), block.begin(), block.end());
    file.insert(file.end(), c.data.begin(), c.data.end());
    return file;
}

Bytes Build(const V4Clip& c) {
    Bytes h;
    Put16(h, 4);
    Put16(h, 0);
    Put16(h, 0); // H, filled below
    Put16(h, c.flavor);
    Put32(h, c.granularity);
    Put32(h, c.dataLength.value_or(static_cast<std::uint32_t>(c.data.size())));
    Put32(h, c.bytesPerMinute);
    Put32(h, c.bytesPerMinute);
    Put16(h, c.units);
    Put16(h, c.unitBytes);
    Put32(h, 0);
    Put32(h, c.rate);
    Put16(h, c.bits);
    Put16(h, c.channels);
    PutCounted(h, c.interleaverId);
    PutCounted(h, c.codecId);
    h.push_back(c.interleaved);
    h.push_back(c.flags);
    h.push_back(c.streamType);
    PutCounted(h, c.title);
    PutCounted(h, c.author);
    PutCounted(h, c.copyright);
    PutCounted(h, c.streamTag);
    // H counts the whole header, including the version and H words. With default fields and empty
    // strings it is 57.
    h[4] = static_cast<std::uint8_t>(h.size() >> 8);
    h[5] = static_cast<std::uint8_t>(h.size());

    Bytes file;
    PutMagic(file);
    Put16(file, 4);
    Put16(file, 0);
    Put32(file, 0x2E716434); // ".qd4"
    Put32(file, 0);          // chunk size, filled below
    file.insert(file.end(), h.begin(), h.end());
    file.insert(file.end(), c.data.begin(), c.data.end());
    // An unfinished file keeps chunk size 0 and gets no padding or table.
    if (!c.finished) return file;
    while (file.size() % 4 != 0) file.push_back(0);
    // The size covers everything after the 16-byte file header (magic, two words, tag and the size
    // itself), padding included.
    const std::uint32_t chunk = static_cast<std::uint32_t>(file.size() - 16);
    for (int i = 0; i < 4; ++i) file[12 + i] = static_cast<std::uint8_t>(chunk >> (24 - 8 * i));
    const std::uint32_t table = static_cast<std::uint32_t>(file.size());
    Put32(file, 0x51645443); // "QdTC"
    Put32(file, 16);
    Put32(file, 0x2E716434);
    Put32(file, 8);
    Put32(file, 0x51645443);
    // The table's last word is its own offset in the file.
    Put32(file, table);
    return file;
}

Bytes Interleave4(const Bytes& natural) {
    assert(natural.size() % kInt4Block == 0);
    Bytes stored(natural.size());
    for (std::size_t block = 0; block < natural.size(); block += kInt4Block) {
        for (std::size_t k = 0; k < 72; ++k) {
            // For example, k = 1 takes cell 12 and k = 6 takes cell 1. The stored cells step
            // through the natural ones by 12, then restart one further on; 72 cells of 38 bytes
            // fill the 2736-byte block.
            const std::size_t cell = 12 * (k % 6) + k / 6;
            for (std::size_t i = 0; i < 38; ++i) stored[block + 38 * k + i] = natural[block + 38 * cell + i];
        }
    }
    return stored;
}

Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes b(size);
    // Each step is a linear congruential update, and its output byte is bits 16 to 23 of the
    // state.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}
