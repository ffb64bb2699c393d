/*
 * Splits the encoder's arguments into a source, a settings file and the first unknown option, and
 * picks the window-system platform before QApplication sees argv. Both walks treat a leading "-"
 * or "--" as an option, skip the next argument after a value-taking window-system option, and stop
 * reading options at "--". DisplayThenOffscreen builds the QT_QPA_PLATFORM list for a display that
 * is named but may not open.
 */
#include "batch/CommandLine.h"

#include <cstring>

namespace {

// The window system's options that take the next argument as their value.
constexpr const char* kValuedOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qmljsdebugger",
    "qwindowgeometry",
    "geometry",
    "qwindowicon",
    "icon",
    "qwindowtitle",
    "title",
    "display",
    "name",
    "session",
    "style",
    "stylesheet",
    "visual",
    "ncols",
    "im",
    "inputstyle",
    "fn",
    "font",
    "bg",
    "background",
    "fg",
    "foreground",
    "btn",
    "button",
};

// The window system's options without a value.
constexpr const char* kFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

const char* OptionName(const char* argument) {
    if (argument[0] != '-') return nullptr;
    // Both "-style" and "--style" give "style"; a bare "-" gives an empty name, not null.
    return argument[1] == '-' ? argument + 2 : argument + 1;
}

bool TakesValue(const char* option) {
    for (const char* valued : kValuedOptions) {
        if (std::strcmp(option, valued) == 0) return true;
    }
    return false;
}

bool IsFlag(const char* option) {
    for (const char* flag : kFlagOptions) {
        if (std::strcmp(option, flag) == 0) return true;
    }
    return false;
}

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

bool EndsOptions(const char* argument) { return std::strcmp(argument, "--") == 0; }

// "-" alone is a name, as elsewhere.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

} // namespace

CCommandLine SplitCommandLine(const std::vector<std::string>& args) {
    CCommandLine line;
    bool optionsEnded = false;
    int files = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (!optionsEnded && EndsOptions(argument.c_str())) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && IsOption(argument)) {
            // One the window system left (an X11 option on another platform) is no file, nor unknown.
            const char* option = OptionName(argument.c_str());
            if (TakesValue(option)) {
                // This skips the value, so "-style fusion in.wav" leaves in.wav as the source; a
                // value-taking option at the end just ends the loop.
                ++i;
            } else if (!IsFlag(option) && line.unknownOption.empty()) {
                // Only the first unknown option is kept; later ones are passed over.
                line.unknownOption = argument;
            }
            continue;
        }
        // A third or later name is counted but stored nowhere.
        if (files == 0) line.source = argument;
        if (files == 1) line.settings = argument;
        ++files;
    }
    line.given = files > 0;
    return line;
}

PlatformChoice ChoosePlatform(int argc, const char* const* argv, const char* display, const char* waylandDisplay,
                              const char* platform) {
    if (Named(platform)) return PlatformChoice::kAsNamed;
    bool file = false;
    for (int i = 1; i < argc; ++i) {
        // Whatever follows "--" names files.
        if (EndsOptions(argv[i])) {
            // "--" counts as naming a file only when something follows it, so "encoder --" alone
            // gives no file.
            file = file || i + 1 < argc;
            break;
        }
        const char* option = OptionName(argv[i]);
        // Since OptionName gives "" for "-", not null, "-" is checked here so that it counts as a
        // file.
        if (option == nullptr || std::strcmp(argv[i], "-") == 0) {
            file = true;
            continue;
        }
        if (std::strcmp(option, "platform") == 0 || std::strcmp(option, "display") == 0) {
            return PlatformChoice::kAsNamed;
        }
        // Other options are passed over without skipping a following argument.
        if (TakesValue(option)) ++i;
    }
    const bool displayNamed = Named(display) || Named(waylandDisplay);
    if (!file) return displayNamed ? PlatformChoice::kAsNamed : PlatformChoice::kNoDisplay;
    return displayNamed ? PlatformChoice::kDisplayOrOffscreen : PlatformChoice::kOffscreen;
}

std::string DisplayThenOffscreen(const char* display, const char* waylandDisplay, const char* sessionType) {
    const bool x11 = Named(display);
    // E.g. DISPLAY ":0", WAYLAND_DISPLAY "wayland-0" and session "wayland" give
    // "wayland;xcb;offscreen"; the same displays with session "x11" give "xcb;offscreen".
    const bool waylandFirst =
        Named(waylandDisplay) && (!x11 || (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0));
    std::string platforms = waylandFirst ? "wayland;" : "";
    if (x11) platforms += "xcb;";
    return platforms + "offscreen";
}
