// The encoder's command line: "encoder [--] [source-file [settings-file]]", after the window system has
// taken its own options ("--" ends the options, so that a name may start with "-"); and where the program
// shows its windows when no display is named.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CCommandLine {
    // A file was named (even an empty name): the program runs one batch encoding.
    bool given = false;
    std::string source;
    // Given, even empty, it names a settings file; further names are ignored.
    std::optional<std::string> settings;
    // The first argument before "--" that starts with "-" and is none of the window system's options (those
    // the window system left are passed over, with their values): the command line is refused.
    std::string unknownOption;
};

// args[0] is the program.
CCommandLine SplitCommandLine(const std::vector<std::string>& args);

// Where the program shows its windows, from argv (before the window system saw it) and the environment's
// display (DISPLAY, WAYLAND_DISPLAY) and platform (QT_QPA_PLATFORM); null or empty means not named.
enum class PlatformChoice {
    // A display or a platform is named, in the environment or by "-platform" or "-display": the window
    // system takes it.
    kAsNamed,
    // Nothing is named and a file argument is given: a batch run over ssh or from cron runs offscreen instead
    // of failing to connect.
    kOffscreen,
    // Nothing is named and no file is given: the window has nowhere to show.
    kNoDisplay,
};
PlatformChoice ChoosePlatform(int argc, const char* const* argv, const char* display, const char* waylandDisplay,
                              const char* platform);
