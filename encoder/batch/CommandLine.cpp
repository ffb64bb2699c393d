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

const char* OptionName(const char* argument) {
    if (argument[0] != '-') return nullptr;
    return argument[1] == '-' ? argument + 2 : argument + 1;
}

bool TakesValue(const char* option) {
    for (const char* valued : kValuedOptions) {
        if (std::strcmp(option, valued) == 0) return true;
    }
    return false;
}

bool Named(const char* value) { return value != nullptr && *value != '\0'; }

} // namespace

CCommandLine SplitCommandLine(const std::vector<std::string>& args) {
    CCommandLine line;
    line.given = args.size() > 1;
    if (args.size() > 1) line.source = args[1];
    if (args.size() > 2) line.settings = args[2];
    return line;
}

PlatformChoice ChoosePlatform(int argc, const char* const* argv, const char* display, const char* waylandDisplay,
                              const char* platform) {
    if (Named(display) || Named(waylandDisplay) || Named(platform)) return PlatformChoice::kAsNamed;
    bool file = false;
    for (int i = 1; i < argc; ++i) {
        const char* option = OptionName(argv[i]);
        if (option == nullptr) {
            file = true;
            continue;
        }
        if (std::strcmp(option, "platform") == 0 || std::strcmp(option, "display") == 0) {
            return PlatformChoice::kAsNamed;
        }
        if (TakesValue(option)) ++i;
    }
    return file ? PlatformChoice::kOffscreen : PlatformChoice::kNoDisplay;
}
