// Small writes to a file gathered into blocks of some kilobytes, so that a clip written a frame or a header
// field at a time costs one system call per block. Each write is kept whole: what has reached the file ends
// where one of them ended, so a program killed while it writes leaves whole frames behind; and when the file
// takes only part of a block, the writes it did not take whole are counted as lost.
#pragma once

#include <cstdint>
#include <vector>

class CWriteBuffer {
public:
    static constexpr std::uint32_t kCapacity = 8192;

    // Whether the file takes writes: a read-only one gets each write at once, and its refusal with it.
    explicit CWriteBuffer(bool writable) : m_writable(writable) {}

    bool IsWritable() const { return m_writable; }
    std::uint32_t Length() const { return m_length; }
    // Whether count more bytes fit beside those gathered.
    bool Fits(std::uint32_t count) const { return count <= kCapacity - m_length; }
    // Adds a write that fits.
    void Append(const void* data, std::uint32_t count);

    struct Outcome {
        int error = 0;          // 0, or the error number of the write that failed
        std::uint32_t lost = 0; // bytes of the writes that did not reach the file whole
    };
    // Writes the gathered bytes to the descriptor and empties the buffer.
    Outcome WriteTo(int fd);

private:
    bool m_writable;
    std::uint32_t m_length = 0;
    std::vector<std::uint32_t> m_ends; // where each gathered write ends
    std::uint8_t m_bytes[kCapacity];
};
