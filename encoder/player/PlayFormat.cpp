/*
 * Keeps a mono PCM format record consistent through the PcmFormat helpers and turns byte counts
 * into playing time.
 */
#include "player/PlayFormat.h"

#include <cstdint>

#include "core/PcmFormat.h"

CPlayFormat::CPlayFormat() : m_record(MakePcmFormat(8000, 16)) {}

void CPlayFormat::SetRate(plat::DWORD rate) { SetPcmRate(m_record, rate); }

void CPlayFormat::Set(plat::WORD bits, plat::DWORD rate) { m_record = MakePcmFormat(rate, bits); }

plat::DWORD CPlayFormat::DurationMs(plat::DWORD bytes) const {
    if (m_record.nAvgBytesPerSec == 0) return 0;
    // Computed in 64 bits; at 16000 bytes per second, 4096 bytes give 256 ms.
    return static_cast<plat::DWORD>(std::uint64_t{bytes} * 1000 / m_record.nAvgBytesPerSec);
}
