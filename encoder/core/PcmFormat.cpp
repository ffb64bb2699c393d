/*
 * Builds PCM wave-format records and keeps the average byte rate tied to the rate and the block
 * alignment; the block alignment must be set before the rate, as here.
 */
#include "core/PcmFormat.h"

plat::WAVEFORMATEX MakePcmFormat(plat::DWORD samplesPerSecond, plat::WORD bitsPerSample, plat::WORD channels) {
    plat::WAVEFORMATEX format{};
    format.wFormatTag = plat::WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.wBitsPerSample = bitsPerSample;
    // Bits round up to whole bytes: 12-bit stereo gives 2 × ((12 + 7) / 8) = 2 × 2 = 4 bytes per
    // block.
    format.nBlockAlign = static_cast<plat::WORD>(channels * ((bitsPerSample + 7) / 8));
    format.cbSize = 0;
    SetPcmRate(format, samplesPerSecond);
    return format;
}

void SetPcmRate(plat::WAVEFORMATEX& format, plat::DWORD samplesPerSecond) {
    format.nSamplesPerSec = samplesPerSecond;
    format.nAvgBytesPerSec = samplesPerSecond * format.nBlockAlign;
}
