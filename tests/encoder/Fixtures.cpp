/*
 * Builds byte images for the encoder tests. Bytes appends to one buffer in call order, and each
 * appender returns the same object so calls can chain. Pcm16 turns samples into little-endian
 * bytes. The remaining helpers read or reset the recorded message boxes and copy a built test
 * codec library into a directory.
 */
#include "Fixtures.h"

#include <filesystem>

Bytes& Bytes::Tag(const char (&four)[5]) {
    // Only four characters are copied, which drops the string literal's terminating NUL.
    m_bytes.insert(m_bytes.end(), four, four + 4);
    return *this;
}

Bytes& Bytes::Le16(std::uint16_t v) {
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

Bytes& Bytes::Le32(std::uint32_t v) {
    // Least significant byte first: 0x11223344 becomes 44 33 22 11.
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
}

Bytes& Bytes::Be32(std::uint32_t v) {
    // Most significant byte first: 0x11223344 becomes 11 22 33 44.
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

std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (std::int16_t s : samples) {
        // The unsigned cast keeps the two's-complement bits, so -2 (0xFFFE) is written as FE FF.
        const auto u = static_cast<std::uint16_t>(s);
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return out;
}

std::vector<std::string> ShownTexts() {
    std::vector<std::string> texts;
    for (const auto& box : plat::RecordedMessageBoxes().shown) texts.push_back(box.text);
    return texts;
}

void ClearBoxes() { plat::RecordedMessageBoxes().Clear(); }

std::string InstallTestCodec(const std::filesystem::path& dir, const std::string& variant,
                             const std::string& fileName) {
    const std::filesystem::path target = dir / fileName;
    // The error code keeps remove from throwing when the target does not exist.
    std::error_code ignored;
    // A new file, never one rewritten in place: the loader tells libraries apart by their files.
    std::filesystem::remove(target, ignored);
    // With default options copy_file fails on an existing target, which the removal above
    // prevents. A missing source makes it throw.
    std::filesystem::copy_file(std::filesystem::path(QD_TEST_CODEC_DIR) / (variant + ".so"), target);
    return target.string();
}

std::string DeliveredCodecPath() { return QD_DELIVERED_CODEC; }
