// The encoder's command line: "encoder [source-file [settings-file]]", after the window system has taken
// its own options; and whether a batch run where no display is named takes the offscreen platform.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CCommandLine {
    // Anything followed the program's name: the program runs one batch encoding.
    bool given = false;
    std::string source;
    // Given, even empty, it names a settings file; further arguments are ignored.
    std::optional<std::string> settings;
};

// args[0] is the program.
CCommandLine SplitCommandLine(const std::vector<std::string>& args);

// TRUE when argv (before the window system saw it) holds a file argument, no "-platform" option is given,
// and neither a platform (QT_QPA_PLATFORM) nor a display (DISPLAY, WAYLAND_DISPLAY) is named: a batch run
// over ssh or from cron then runs offscreen instead of failing to connect. Null or empty means not named.
bool WantsOffscreenPlatform(int argc, const char* const* argv, const char* display, const char* waylandDisplay,
                            const char* platform);
