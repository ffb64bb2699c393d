// Version-3 clip file: magic, header block, data.
#pragma once

#include "qdclip/ClipFile.h"

class CClipFile3 : public CClipFile {
public:
    CClipFile3();
    ~CClipFile3() override = default;

    ClipError WriteFileStart() override;
    ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) override;
    ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) override;
    std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) override;
    std::uint8_t* BuildPreamble(std::uint32_t& size) override;
    ClipError ReadHeader() override;
    ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) override;
    ClipError WriteHeader() override;
    std::uint16_t GetStreamHandle() override;
    std::uint16_t HeaderSize() override;
    ClipError ReadNextBlock(std::uint32_t startOffset) override;
};
