/*
 * Names AU encodings for messages and checks an AU file's 24-byte header of big-endian fields
 * through the multimedia file calls. Only 8-bit mu-law and 16-bit linear data are accepted. The
 * header fields are filled before that check, so a caller given UnknownEncoding still has the
 * encoding number to name.
 */
#include "sources/AuParser.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qdclip/ByteOrder.h"

std::string AuEncodingName(std::uint32_t encoding) {
    struct Named {
        std::uint32_t encoding;
        const char* name;
    };
    static constexpr Named kNames[] = {
        {kAuMuLaw8, "8-bit mu-law"},  {2, "8-bit linear PCM"},   {kAuLinear16, "16-bit linear PCM"},
        {4, "24-bit linear PCM"},     {5, "32-bit linear PCM"},  {6, "32-bit floating-point"},
        {7, "64-bit floating-point"}, {23, "4-bit G.721 ADPCM"}, {24, "G.722 ADPCM"},
        {25, "3-bit G.723 ADPCM"},    {26, "5-bit G.723 ADPCM"}, {27, "8-bit A-law"},
    };
    for (const Named& named : kNames) {
        if (named.encoding == encoding) return named.name;
    }
    // Codes outside the table come back as their number, for example "encoding 99".
    return "encoding " + std::to_string(encoding);
}

AuParse ParseAuHeader(plat::HMMIO file, std::int64_t fileLength, AuHeader& header) {
    if (file == nullptr || plat::mmioSeek(file, 0, SEEK_SET) != 0) return AuParse::NotAu;
    unsigned char bytes[24];
    // A file that does not start with the magic is not AU at all; one that starts with it but is
    // shorter than the header has the wrong length.
    if (plat::mmioRead(file, reinterpret_cast<char*>(bytes), 4) != 4 || std::memcmp(bytes, ".snd", 4) != 0) {
        return AuParse::NotAu;
    }
    if (plat::mmioRead(file, reinterpret_cast<char*>(bytes + 4), 20) != 20) return AuParse::WrongLength;
    // Offsets and sizes are unsigned in the file; compared as such they can never wrap past the length.
    const std::int64_t dataStart = LoadU32BigEndian(bytes + 4);
    const std::int64_t dataSize = LoadU32BigEndian(bytes + 8);
    // The sum is taken in 64 bits: a start of 0xFFFFFFF0 with a size of 0x20 sums to 0x100000010,
    // beyond any 32-bit length, instead of wrapping to 0x10.
    if (fileLength < dataStart || dataStart + dataSize > fileLength) return AuParse::WrongLength;
    if (plat::mmioPastLastPosition(dataStart + dataSize)) return AuParse::TooLong;
    header.dataStart = static_cast<std::int32_t>(dataStart);
    header.dataEnd = static_cast<std::int32_t>(dataStart + dataSize);
    header.encoding = LoadU32BigEndian(bytes + 12);
    header.sampleRate = LoadU32BigEndian(bytes + 16);
    // The whole field: 257 channels are not one.
    header.channels = LoadU32BigEndian(bytes + 20);
    if (header.encoding != kAuMuLaw8 && header.encoding != kAuLinear16) return AuParse::UnknownEncoding;
    return AuParse::Recognised;
}
