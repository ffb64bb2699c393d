// The player's format from the player's own profile file, which the system profile names.
#include "core/DecimalText.h"
#include "plat/profile.h"
#include "plat/system_profile.h"
#include "player/WavePlayer.h"

void CWavePlayer::ReadPlayerIniFormat(CPlayFormat& format) const {
    char ini[255] = {};
    plat::GetProfileString("QDPlayer", "ini", "", ini, sizeof ini);
    const std::string path = plat::ProfileFilePath(ini[0] != '\0' ? ini : "qd.ini");
    // Another rate is only ever asked for 8 kHz sources, the only ones the player resamples.
    if (m_sourceRate == 8000) {
        char rate[11] = {};
        plat::GetPrivateProfileString("Preferences", "SamplingRate", "", rate, sizeof rate, path.c_str());
        // A rate that is no positive number would leave the format without one.
        if (const std::int32_t value = ParseDecimalInt(rate); value > 0)
            format.SetRate(static_cast<plat::DWORD>(value));
    }
    const plat::UINT bits = plat::GetPrivateProfileInt("Preferences", "BitsPerSample", 0, path.c_str());
    if (bits == 8 || bits == 16) format.Set(static_cast<plat::WORD>(bits), format.GetRate());
}
