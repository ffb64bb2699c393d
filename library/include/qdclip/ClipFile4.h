// Version-4 clip file: magic, version words, the ".qd4" chunk (header and data), the chunk table.
#pragma once

#include "qdclip/ClipFile.h"

class CClipFile4 : public CClipFile {
public:
    CClipFile4();
    ~CClipFile4() override = default;

    ClipError WriteFileStart() override;
    ClipError ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile) override;
    ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) override;
    ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) override;
    std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) override;
    std::uint8_t* BuildPreamble(std::uint32_t& size) override;
    ClipError ReadHeader() override;
    ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) override;
    ClipError WriteHeader() override;
    ClipError FindChunk(std::uint32_t tag, std::uint32_t& offset) override;
    std::uint16_t GetStreamHandle() override;
    ClipError ReadHeaderLength(std::uint16_t& out) override;
    std::uint16_t HeaderSize() override;
    ClipError ReadNextBlock(std::uint32_t startOffset) override;
};
