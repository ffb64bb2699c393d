#include "Fixtures.h"

#include <cstdio>
#include <unistd.h>

ByteBuilder& ByteBuilder::U8(std::uint32_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
}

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

ByteBuilder& ByteBuilder::Counted(const std::string& text) {
    return U8(static_cast<std::uint32_t>(text.size())).Raw(text);
}

ByteBuilder& ByteBuilder::Zeros(std::size_t n) {
    m_bytes.insert(m_bytes.end(), n, 0);
    return *this;
}

Bytes V4Header(const V4Fields& f) {
    ByteBuilder b;
    b.U16(f.version).U16(f.revision).U16(0).U16(f.flavor).U32(f.granularity).U32(f.dataLength);
    b.U32(f.bytesPerMinute).U32(f.bytesPerMinute2).U16(f.units).U16(f.unitBytes).U32(f.reserved);
    b.U32(f.rate).U16(f.bits).U16(f.channels);
    b.Counted(f.interleaverId).Counted(f.codecId).U8(f.interleaved).U8(f.flags).U8(f.streamType);
    b.Counted(f.title).Counted(f.author).Counted(f.copyright).Counted(f.streamTag);
    Bytes h = b.Get();
    const std::size_t length = f.statedLength >= 0 ? static_cast<std::size_t>(f.statedLength) : h.size();
    h[4] = static_cast<std::uint8_t>(length >> 8);
    h[5] = static_cast<std::uint8_t>(length);
    return h;
}

Bytes V4File(const V4Fields& f, const Bytes& data) {
    const Bytes header = V4Header(f);
    const std::size_t dataEnd = 16 + header.size() + data.size();
    const std::size_t pad = (4 - dataEnd % 4) % 4;
    const std::size_t tableAt = dataEnd + pad;
    ByteBuilder b;
    b.U32(0x2E7164FD).U16(4).U16(0).Raw(".qd4").U32(static_cast<std::uint32_t>(header.size() + data.size() + pad));
    b.Raw(header).Raw(data).Zeros(pad);
    b.Raw("QdTC").U32(16).Raw(".qd4").U32(8).Raw("QdTC").U32(static_cast<std::uint32_t>(tableAt));
    return b.Get();
}

Bytes V3Block(const V3Fields& f) {
    ByteBuilder b;
    b.U16(3).U16(0).U16(f.flavor).U32(f.granularity).U32(f.bytesPerMinute).U32(f.dataLength);
    b.Counted(f.title).Counted(f.author).Counted(f.copyright).Counted(f.streamTag);
    if (f.withFlags) {
        b.U8(f.flags);
        if (f.withCodecId) b.Counted(f.codecId);
    }
    Bytes block = b.Get();
    const std::size_t s = f.statedS >= 0 ? static_cast<std::size_t>(f.statedS) : block.size() - 4;
    block[2] = static_cast<std::uint8_t>(s >> 8);
    block[3] = static_cast<std::uint8_t>(s);
    return block;
}

Bytes V3File(const V3Fields& f, const Bytes& data) {
    ByteBuilder b;
    b.U32(0x2E7164FD).Raw(V3Block(f)).Raw(data);
    return b.Get();
}

Bytes Pattern(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& byte : out) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

Bytes InterleaveByHand(const Bytes& natural) {
    Bytes stored(2736);
    for (std::size_t k = 0; k < 72; ++k)
        std::copy_n(natural.begin() + static_cast<long>(NaturalCellOfStored(k) * 38), 38,
                    stored.begin() + static_cast<long>(k * 38));
    return stored;
}

Bytes ClearFieldLowBits(const std::uint8_t* cell) {
    Bytes out(cell, cell + 38);
    for (unsigned f = 0; f < 32; ++f) {
        const unsigned bit = 19 * (f / 2) + 9 * (f % 2);
        out[bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
    return out;
}

LoopGuard::LoopGuard(unsigned seconds) { ::alarm(seconds); }

LoopGuard::~LoopGuard() { ::alarm(0); }

std::string Hex(const Bytes& bytes) {
    std::string out;
    char two[4];
    for (auto b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}
