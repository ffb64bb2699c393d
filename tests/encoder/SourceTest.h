// Fixture for the audio source tests: files in a temporary directory, opened by a fake view and frame, with
// the message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "Fixtures.h"
#include "core/ErrorReport.h"
#include "sources/AudioFile.h"

class SourceTest : public ::testing::Test {
protected:
    SourceTest() {
        ClearBoxes();
        ErrorBoxesEnabled = plat::TRUE;
    }
    ~SourceTest() override { ClearBoxes(); }

    std::unique_ptr<CAudioFile> Open(const std::string& path, bool readWrite = false) {
        return std::make_unique<CAudioFile>(path.c_str(), &m_owner, readWrite ? plat::TRUE : plat::FALSE);
    }
    std::unique_ptr<CAudioFile> OpenBytes(const std::vector<std::uint8_t>& bytes, bool readWrite = false,
                                          const std::string& name = "source.bin") {
        return Open(m_dir.Write(name, bytes), readWrite);
    }

    TempDir m_dir;
    FakeFrame m_frame;
    FakeOwner m_owner{&m_frame};
};

// A canonical RIFF WAVE file: "fmt " of 16 bytes, then "data" claiming dataSize bytes (default: its own).
inline std::vector<std::uint8_t> WaveFile(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                          std::uint16_t bits, const std::vector<std::uint8_t>& data,
                                          std::int64_t dataSize = -1) {
    const auto claimed = static_cast<std::uint32_t>(dataSize < 0 ? static_cast<std::int64_t>(data.size()) : dataSize);
    const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    return Bytes()
        .Tag("RIFF")
        .Le32(static_cast<std::uint32_t>(36 + data.size()))
        .Tag("WAVE")
        .Tag("fmt ")
        .Le32(16)
        .Le16(tag)
        .Le16(channels)
        .Le32(rate)
        .Le32(rate * align)
        .Le16(align)
        .Le16(bits)
        .Tag("data")
        .Le32(claimed)
        .Raw(data)
        .Get();
}

// An AU file: 24-byte header (encoding 1, mu-law, unless given), then the data.
inline std::vector<std::uint8_t> AuFile(std::uint32_t rate, std::uint32_t channels,
                                        const std::vector<std::uint8_t>& data, std::uint32_t offset = 24,
                                        std::int64_t dataSize = -1, std::uint32_t encoding = 1) {
    Bytes bytes;
    bytes.Tag(".snd")
        .Be32(offset)
        .Be32(static_cast<std::uint32_t>(dataSize < 0 ? static_cast<std::int64_t>(data.size()) : dataSize))
        .Be32(encoding)
        .Be32(rate)
        .Be32(channels);
    if (offset > 24 && offset < 4096) bytes.Fill(offset - 24, 0);
    return bytes.Raw(data).Get();
}
