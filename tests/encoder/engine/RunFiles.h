// Source files for whole runs and what a finished destination holds, read back through the file library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CCodecDll;

// Speech-like audio: a 120 Hz buzz shaped by two resonances, rising and falling in level, n samples at rate.
std::vector<std::int16_t> BuzzSignal(std::size_t n, std::uint32_t rate);
// Steps that stay constant for each 20 ms frame at 8000 Hz (160 samples), multiples of 256: the test codecs
// code them exactly.
std::vector<std::int16_t> FrameSteps(std::size_t frames);

// PCM WAV files: 16 bits as given, 8 bits from the high bytes (offset binary).
std::vector<std::uint8_t> Wave16(const std::vector<std::int16_t>& samples, std::uint32_t rate);
std::vector<std::uint8_t> Wave8(const std::vector<std::int16_t>& samples, std::uint32_t rate);
// An AU file of mu-law bytes; raw 16-bit little-endian PCM.
std::vector<std::uint8_t> AuMuLaw(const std::vector<std::int16_t>& samples, std::uint32_t rate);
std::vector<std::uint8_t> Raw16(const std::vector<std::int16_t>& samples);

struct ClipDescription {
    std::string title;
    std::string author;
    std::string copyright;
};
// A compressed file written straight through the library: version 3 for flavor 1, else version 4 (not
// interleaved), 8000 Hz, frames of the given coded bytes.
void WriteClip(const std::string& path, const ClipDescription& description, std::uint16_t flavor, const char* id,
               const std::vector<std::uint8_t>& data, std::uint32_t granularity = 38);

// A finished compressed file as the library reads it.
struct ClipContents {
    bool opened = false;
    std::uint16_t version = 0;
    std::uint16_t flavor = 0;
    std::string codecId;
    std::uint32_t granularity = 0;
    std::uint32_t rateFixed = 0;
    std::uint32_t bytesPerMinute = 0;
    std::uint16_t bits = 0;
    std::uint16_t channels = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t interleaved = 0;
    std::uint16_t units = 0;
    std::uint16_t unitBytes = 0;
    std::uint8_t flags = 0;
    std::string title;
    std::string author;
    std::string copyright;
    std::string streamTag;
    // Offsets of the ".qd4" chunk and of the chunk table through the table's own entries (version 4).
    std::vector<std::pair<std::string, std::uint32_t>> chunkTable;
    // The coded data in playing order.
    std::vector<std::uint8_t> data;
};
ClipContents ReadClip(const std::string& path);

// samples at rate coded block by block through the codec's encoder, the last block padded with silence.
std::vector<std::uint8_t> EncodeAll(CCodecDll& codec, const std::vector<std::int16_t>& samples, std::uint32_t rate);
// The coded data decoded through the codec's decoder, frame by frame.
std::vector<std::int16_t> DecodeAll(CCodecDll& codec, const std::vector<std::uint8_t>& data);
// How closely the level of x follows that of reference over 20 ms frames (reference at its own rate, x at
// 8000 Hz): the correlation of their frame levels in dB, from -1 to 1.
double EnvelopeCorrelation(const std::vector<std::int16_t>& x, const std::vector<std::int16_t>& reference,
                           std::uint32_t referenceRate);
// Level in dB of x about its mean, relative to reference about its mean, over [skip, length).
double RelativeLevelDb(const std::vector<std::int16_t>& x, const std::vector<std::int16_t>& reference,
                       std::size_t skip = 0);
