// The PCM format asked of the wave-out device: mono, 8 or 16 bits, with the block alignment and the average
// byte rate always following the bits and the rate.
#pragma once

#include "plat/wave.h"

class CPlayFormat {
public:
    // 16 bits, 8000 Hz.
    CPlayFormat();

    // A new rate; the bits stay.
    void SetRate(plat::DWORD rate);
    void Set(plat::WORD bits, plat::DWORD rate);

    plat::DWORD GetRate() const { return m_record.nSamplesPerSec; }
    plat::WORD GetBits() const { return m_record.wBitsPerSample; }
    // Milliseconds that bytes of audio last in this format.
    plat::DWORD DurationMs(plat::DWORD bytes) const;
    const plat::WAVEFORMATEX& GetRecord() const { return m_record; }

private:
    plat::WAVEFORMATEX m_record;
};
