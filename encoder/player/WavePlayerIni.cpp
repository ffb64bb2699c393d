// The player's format from the player's own profile file, which the system profile names.
#include <cstdint>
#include <limits>

#include "plat/profile.h"
#include "plat/system_profile.h"
#include "player/WavePlayer.h"

void CWavePlayer::ReadPlayerIniFormat(CPlayFormat& format) const {
    char ini[255] = {};
    plat::GetProfileString("QDPlayer", "ini", "", ini, sizeof ini);
    const plat::CPrivateProfile profile(plat::ProfileFilePath(ini[0] != '\0' ? ini : "qd.ini").c_str());
    // Another rate is only ever asked for 8 kHz sources, the only ones the player resamples.
    if (m_sourceRate == 8000) {
        // A rate that is no positive number would leave the format without one.
        const plat::UINT rate = profile.GetInt("Preferences", "SamplingRate", 0);
        if (rate > 0 && rate <= static_cast<plat::UINT>(std::numeric_limits<std::int32_t>::max())) {
            format.SetRate(static_cast<plat::DWORD>(rate));
        }
    }
    const plat::UINT bits = profile.GetInt("Preferences", "BitsPerSample", 0);
    if (bits == 8 || bits == 16) format.Set(static_cast<plat::WORD>(bits), format.GetRate());
}
