// The encoder's command line: "encoder [--] [source-file [settings-file]]", after the window system has
// taken its own options ("--" ends the options, so that a name may start with "-"); and where the program
// shows its windows when no display is named or the one named cannot be opened.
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
    // A platform is named (in the environment or by "-platform"), a display by "-display", or the window is
    // to show on the display the environment names: the window system takes it.
    kAsNamed,
    // The environment names a display, nothing names a platform, and a file argument is given: a batch run
    // shows its window there when the display opens, and runs offscreen when it does not (a dead ssh forward,
    // cron with DISPLAY set) instead of failing to connect.
    kDisplayOrOffscreen,
    // Nothing is named and a file argument is given: a batch run over ssh or from cron runs offscreen instead
    // of failing to connect.
    kOffscreen,
    // Nothing is named and no file is given: the window has nowhere to show.
    kNoDisplay,
};
PlatformChoice ChoosePlatform(int argc, const char* const* argv, const char* display, const char* waylandDisplay,
                              const char* platform);

// The platform list (QT_QPA_PLATFORM, tried in order) of kDisplayOrOffscreen: those of the displays named,
// Wayland before X11 where the session (XDG_SESSION_TYPE) is a Wayland one or X11 has no display, then
// offscreen.
std::string DisplayThenOffscreen(const char* display, const char* waylandDisplay, const char* sessionType);
