// Version-4 clip file: magic, version words, the ".qd4" chunk (header and data), the chunk table.
#pragma once

#include "qdclip/ClipFile.h"

// A version-4 clip: its header states the sample format and the interleaver, and its data may be stored
// in interleaved blocks. Header and data fill the ".qd4" chunk; the chunk table ends the file. Every
// offset a header or chunk stands at is 32-bit: a write that would pass one fails with CLIPERR_IO.
class CClipFile4 : public CClipFile {
public:
    // Revision 0, 12 units of 228 bytes, no granularity, and the interleaver "Int0": none is made, so
    // there are no block buffers until SetInterleaver or a header read.
    CClipFile4();
    ~CClipFile4() override = default;

    // Rewinds and writes the magic and the version words (4 and the revision).
    ClipError WriteFileStart() override;
    // As CClipFile's.
    ClipError ReadFrame(std::uint8_t* buffer, std::uint32_t& count, std::uint8_t& fromFile) override;
    ClipError SeekTime(std::uint32_t tenths, std::uint32_t& actualTenths) override;
    // A units field of 0 is taken as 1.
    ClipError ParseHeader(const std::uint8_t* header, std::uint16_t length, std::uint16_t native) override;
    std::uint8_t* SerializeHeader(std::uint16_t& length, std::uint16_t native) override;
    // The magic, the version words and the ".qd4" chunk header with size as the chunk's size: 16 bytes.
    std::uint8_t* BuildPreamble(std::uint32_t& size) override;
    // Finds the ".qd4" chunk from offset 8 and reads the header that opens it. The header's interleaver
    // set-up is not a reason to fail: a file whose interleaver cannot be made opens, and its interleaved
    // data does not read (CLIPERR_UNSUPPORTED).
    ClipError ReadHeader() override;
    // Writes the block where the stream stands (after BeginChunk); its fields are not taken, nor is it
    // counted in the open chunk.
    ClipError WriteRawHeader(const std::uint8_t* header, std::uint16_t length) override;
    // Writes the header where the stream stands (after BeginChunk, or after SeekToHeaderStart to write
    // it again) and counts it in the open chunk, if any.
    ClipError WriteHeader() override;
    ClipError FindChunk(std::uint32_t tag, std::uint32_t& offset) override;
    std::uint16_t GetStreamHandle() override;
    ClipError ReadHeaderLength(std::uint16_t& out) override;
    std::uint16_t HeaderSize() override;
    // Interleaved data is read a stored block at a time and put in playing order; a block cut short by
    // the end of the file gives no data.
    ClipError ReadNextBlock(std::uint32_t startOffset) override;
};
