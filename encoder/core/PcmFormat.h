// The wave-format record of mono or multi-channel PCM, kept consistent: block alignment from the channels
// and the bits, the average byte rate from the rate and the block alignment.
#pragma once

#include "plat/wave.h"

plat::WAVEFORMATEX MakePcmFormat(plat::DWORD samplesPerSecond, plat::WORD bitsPerSample, plat::WORD channels = 1);
// A new rate; the average byte rate follows it at the record's own block alignment.
void SetPcmRate(plat::WAVEFORMATEX& format, plat::DWORD samplesPerSecond);
