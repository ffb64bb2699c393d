// The player's format from its profile file: which file the system profile names, and what of its rate and
// bits is taken.
#include <gtest/gtest.h>

#include <cstdio>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "player/WavePlayer.h"

namespace {

// Each case gets its own configuration directory through XDG_CONFIG_HOME. It may write
// quendel/profile.ini naming the player's file, then writes that file, then reads the format a
// fresh player derives. The cases show three rules. With no file, the format is 16 bits at 8000
// Hz. BitsPerSample is kept at 8 and turns to 16 at 12. A rate that is no number gives 8000.
TEST(PlayerIniFormat, TakesTheNamedFilesRateForEightKilohertzAndItsBitsWhenEightOrSixteen) {
    struct Case {
        const char* what;
        const char* systemProfile; // null: none
        const char* iniName;       // where the player's file lies, in the configuration directory or absolute
        const char* ini;           // null: no such file
        int sourceRate;
        plat::WORD bits;
        plat::DWORD rate;
    };
    // This directory outlives the loop because the cases hold c_str pointers into absolute and
    // namesAbsolute, which must stay alive while the cases are read.
    TempDir elsewhere;
    const std::string absolute = elsewhere.File("player.ini");
    const std::string namesAbsolute = "[QDPlayer]\nini=" + absolute + "\n";
    // For example, take the case with a source rate of 11025 and an ini of 22050 Hz at 8 bits. It
    // expects 8000 Hz and 8 bits, so the block align is 1 and the byte rate is 8000.
    const Case cases[] = {
        {"no profile at all", nullptr, "qd.ini", nullptr, 8000, 16, 8000},
        {"qd.ini when the system profile names none", nullptr, "qd.ini",
         "[Preferences]\nSamplingRate=11025\nBitsPerSample=8\n", 8000, 8, 11025},
        {"a file the system profile names", namesAbsolute.c_str(), absolute.c_str(),
         "[Preferences]\nSamplingRate=22050\nBitsPerSample=16\n", 8000, 16, 22050},
        {"a name without a directory", "[QDPlayer]\nini=other.ini\n", "other.ini",
         "[Preferences]\nSamplingRate=11025\n", 8000, 16, 11025},
        {"no rate but for 8000 Hz, the bits whatever the rate", namesAbsolute.c_str(), absolute.c_str(),
         "[Preferences]\nSamplingRate=22050\nBitsPerSample=8\n", 11025, 8, 8000},
        {"other bits", nullptr, "qd.ini", "[Preferences]\nSamplingRate=11025\nBitsPerSample=12\n", 8000, 16, 11025},
        {"a rate that is no number", nullptr, "qd.ini", "[Preferences]\nSamplingRate=fast\nBitsPerSample=8\n", 8000, 8,
         8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory and variable for each case keep one case's profile from leaking into the
        // next.
        TempDir config;
        ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());
        if (c.systemProfile != nullptr) config.WriteText("quendel/profile.ini", c.systemProfile);
        // An absolute name is used as it stands; any other name is placed under quendel/ in the
        // configuration directory.
        const std::string iniPath = c.iniName[0] == '/' ? c.iniName : config.File(std::string("quendel/") + c.iniName);
        if (c.ini != nullptr) config.WriteText(iniPath, c.ini);

        CWavePlayer player(nullptr);
        player.SetSourceRate(c.sourceRate);
        CPlayFormat format;
        player.ReadPlayerIniFormat(format);
        const plat::WAVEFORMATEX& record = format.GetRecord();
        EXPECT_EQ(record.wBitsPerSample, c.bits);
        EXPECT_EQ(record.nSamplesPerSec, c.rate);
        // The format is one-channel PCM, so the block align is bits / 8 and the byte rate is rate
        // times that: 11025 Hz at 16 bits gives 2 and 22050.
        EXPECT_EQ(record.nBlockAlign, c.bits / 8);
        EXPECT_EQ(record.nAvgBytesPerSec, c.rate * (c.bits / 8));
        EXPECT_EQ(record.wFormatTag, 1);
        EXPECT_EQ(record.nChannels, 1);
        // The absolute file lies outside the per-case directory and would survive it, so it is
        // removed here.
        if (c.ini != nullptr) std::remove(iniPath.c_str());
    }
}

} // namespace
