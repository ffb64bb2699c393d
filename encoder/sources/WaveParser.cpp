/*
 * Reads a RIFF WAVE header through the platform's chunk calls. It finds the WAVE form, then the
 * "fmt " chunk inside it, then the "data" chunk. WaveHeader is filled only once both chunks are
 * found and the data fits the file.
 */
#include "sources/WaveParser.h"

#include <cstdint>
#include <cstdio>

namespace {

std::uint16_t LoadLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t LoadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

WaveParse ParseWaveHeader(plat::HMMIO file, std::int64_t fileLength, WaveHeader& header) {
    // Seeking to the start first lets a handle that has already been read still find the form from
    // its beginning.
    if (file == nullptr || plat::mmioSeek(file, 0, SEEK_SET) != 0) return WaveParse::NotWave;
    plat::MMCKINFO riff;
    riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
    if (plat::mmioDescend(file, &riff, nullptr, plat::MMIO_FINDRIFF) != 0) return WaveParse::NotWave;

    plat::MMCKINFO format;
    format.ckid = plat::mmioFOURCC('f', 'm', 't', ' ');
    if (plat::mmioDescend(file, &format, &riff, plat::MMIO_FINDCHUNK) != 0) return WaveParse::NotWave;
    // A chunk shorter than the 16 bytes read would lend them from whatever follows it.
    unsigned char fields[16];
    if (format.cksize < sizeof fields) return WaveParse::NotWave;
    constexpr auto kFieldBytes = static_cast<plat::LONG>(sizeof fields);
    if (plat::mmioRead(file, reinterpret_cast<char*>(fields), kFieldBytes) != kFieldBytes) return WaveParse::NotWave;
    // The end is summed in 64 bits so that a chunk size near 4 GiB does not wrap, and an end that
    // a 32-bit position cannot reach is rejected before the cast to LONG.
    const std::int64_t formatEnd = static_cast<std::int64_t>(format.dwDataOffset) + format.cksize;
    if (plat::mmioPastLastPosition(formatEnd) ||
        plat::mmioSeek(file, static_cast<plat::LONG>(formatEnd), SEEK_SET) < 0 ||
        plat::mmioAscend(file, &format, 0) != 0) {
        return WaveParse::NotWave;
    }

    plat::MMCKINFO data;
    data.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
    if (plat::mmioDescend(file, &data, &riff, plat::MMIO_FINDCHUNK) != 0) return WaveParse::NotWave;
    const plat::LONG dataStart = plat::mmioSeek(file, 0, SEEK_CUR);
    if (dataStart < 0) return WaveParse::NotWave;
    const std::int64_t dataEnd = static_cast<std::int64_t>(dataStart) + data.cksize;
    // Length is checked before reach: a data start of 44 plus 1000 bytes gives 1044, which against
    // a 500-byte file is WrongLength even where it would also be too long.
    if (dataEnd > fileLength) return WaveParse::WrongLength;
    if (plat::mmioPastLastPosition(dataEnd)) return WaveParse::TooLong;
    // Positions are stored before the format tag is checked, so a NotPcm answer still carries
    // where the data lies.
    header.dataStart = dataStart;
    header.dataEnd = static_cast<std::int32_t>(dataEnd);

    // Only PCM samples are read as they lie; ADPCM (tag 2) and every other coding would be read as noise.
    header.formatTag = LoadLe16(fields);
    if (header.formatTag != 1) return WaveParse::NotPcm;
    // Whole fields: 257 channels are not one, nor 264 bits eight.
    header.channels = LoadLe16(fields + 2);
    header.sampleRate = LoadLe32(fields + 4);
    header.bits = LoadLe16(fields + 14);
    return WaveParse::Recognised;
}
