// Version-3 clip file: magic, header block, data.
#pragma once

#include "qdclip/ClipFile.h"

// A version-3 clip: no chunks, no interleaving; the data follows the header block, in playing order.
// The header states no sample format (8000 Hz, 16 bits, 1 channel).
class CClipFile3 : public CClipFile {
public:
    // Frames of 20 bytes, read 12 units of 240 bytes at a time ("Int3").
    CClipFile3();
    ~CClipFile3() override = default;

    // Rewinds and writes the magic.
    ClipError WriteFileStart() override;
    ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) override;
    // The flags byte and the codec id may be missing at the end of the block. A stream tag of "LIVE" or
    // "live" makes the stream type 2; the bytes per minute fill both fields.
    ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) override;
    std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) override;
    // The magic; the size given is not used.
    std::uint8_t* BuildPreamble(std::uint32_t& size) override;
    ClipError ReadHeader() override;
    // Rewinds, writes the magic and the block, and then takes the fields from the file by ReadHeader
    // (whose outcome it does not give).
    ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) override;
    // Rewinds and writes the magic and the header.
    ClipError WriteHeader() override;
    std::uint16_t GetStreamHandle() override;
    std::uint16_t HeaderSize() override;
    ClipError ReadNextBlock(std::uint32_t startOffset) override;
};
