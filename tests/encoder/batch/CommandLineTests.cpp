// The command line's source and settings file, and when a batch run takes the offscreen platform.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "batch/CommandLine.h"

namespace {

TEST(CommandLine, ArgumentOneIsTheSourceAndArgumentTwoTheSettingsFile) {
    const struct {
        std::vector<std::string> args;
        bool given;
        std::string source;
        std::optional<std::string> settings;
        std::string unknownOption;
    } cases[] = {
        {{"encoder"}, false, "", std::nullopt, ""},
        {{"encoder", "talk.wav"}, true, "talk.wav", std::nullopt, ""},
        {{"encoder", "my talk.wav"}, true, "my talk.wav", std::nullopt, ""},
        {{"encoder", "talk.wav", "news.ini"}, true, "talk.wav", "news.ini", ""},
        {{"encoder", "/a b/talk.wav", "/c d/news.ini"}, true, "/a b/talk.wav", "/c d/news.ini", ""},
        // An empty settings name still names a file: every key takes its default.
        {{"encoder", "talk.wav", ""}, true, "talk.wav", "", ""},
        // An empty source still starts a batch run, which finds no source.
        {{"encoder", ""}, true, "", std::nullopt, ""},
        {{"encoder", "talk.wav", "news.ini", "ignored"}, true, "talk.wav", "news.ini", ""},
        // "--" ends the options: what follows is a name, whatever its first character.
        {{"encoder", "--", "-x.wav"}, true, "-x.wav", std::nullopt, ""},
        {{"encoder", "--", "-x.wav", "--"}, true, "-x.wav", "--", ""},
        {{"encoder", "talk.wav", "--", "-s.ini"}, true, "talk.wav", "-s.ini", ""},
        {{"encoder", "--"}, false, "", std::nullopt, ""},
        {{"encoder", "-"}, true, "-", std::nullopt, ""},
        // Any other argument that starts with "-" is an option this program does not know.
        {{"encoder", "-x.wav"}, false, "", std::nullopt, "-x.wav"},
        {{"encoder", "-q", "talk.wav"}, true, "talk.wav", std::nullopt, "-q"},
        {{"encoder", "talk.wav", "--verbose", "-z"}, true, "talk.wav", std::nullopt, "--verbose"},
        // The window system's options that it left (an X11 option on another platform) are no files.
        {{"encoder", "-geometry", "300x200", "-sync", "talk.wav"}, true, "talk.wav", std::nullopt, ""},
        {{"encoder", "--display", ":1", "-nograb"}, false, "", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + ' ';
        const CCommandLine split = SplitCommandLine(c.args);
        EXPECT_EQ(split.given, c.given) << line;
        EXPECT_EQ(split.source, c.source) << line;
        EXPECT_EQ(split.settings, c.settings) << line;
        EXPECT_EQ(split.unknownOption, c.unknownOption) << line;
    }
}

TEST(CommandLine, ABatchRunWithoutADisplayTakesTheOffscreenPlatformAndTheWindowHasNone) {
    constexpr PlatformChoice named = PlatformChoice::kAsNamed, offscreen = PlatformChoice::kOffscreen,
                             none = PlatformChoice::kNoDisplay, orOffscreen = PlatformChoice::kDisplayOrOffscreen;
    const struct {
        std::vector<const char*> argv;
        const char* display;
        const char* wayland;
        const char* platform;
        PlatformChoice choice;
    } cases[] = {
        {{"encoder", "talk.wav"}, nullptr, nullptr, nullptr, offscreen},
        {{"encoder", "talk.wav", "news.ini"}, "", "", "", offscreen},
        // A display in the environment may not open: a batch run falls back to offscreen.
        {{"encoder", "talk.wav"}, ":0", nullptr, nullptr, orOffscreen},
        {{"encoder", "talk.wav"}, nullptr, "wayland-0", nullptr, orOffscreen},
        {{"encoder", "--", "-x.wav"}, ":0", nullptr, nullptr, orOffscreen},
        {{"encoder", "talk.wav"}, nullptr, nullptr, "xcb", named},
        {{"encoder", "talk.wav"}, ":0", nullptr, "xcb", named},
        {{"encoder", "-display", ":1", "talk.wav"}, ":0", nullptr, nullptr, named},
        // The window alone has nowhere to show.
        {{"encoder"}, nullptr, nullptr, nullptr, none},
        {{"encoder"}, "", "", "", none},
        {{"encoder", "-reverse"}, nullptr, nullptr, nullptr, none},
        {{"encoder"}, ":0", nullptr, nullptr, named},
        {{"encoder"}, nullptr, nullptr, "offscreen", named},
        {{"encoder", "-platform", "offscreen"}, nullptr, nullptr, nullptr, named},
        {{"encoder", "-display", ":1"}, nullptr, nullptr, nullptr, named},
        // An option's value is no file; the platform asked for is taken.
        {{"encoder", "-style", "fusion"}, nullptr, nullptr, nullptr, none},
        {{"encoder", "-style", "fusion", "talk.wav"}, nullptr, nullptr, nullptr, offscreen},
        {{"encoder", "--style", "fusion", "talk.wav"}, nullptr, nullptr, nullptr, offscreen},
        {{"encoder", "-platform", "minimal", "talk.wav"}, nullptr, nullptr, nullptr, named},
        {{"encoder", "talk.wav", "-platform", "offscreen"}, nullptr, nullptr, nullptr, named},
        {{"encoder", "--display", ":1", "talk.wav"}, nullptr, nullptr, nullptr, named},
        // After "--" every argument is a file.
        {{"encoder", "--", "-x.wav"}, nullptr, nullptr, nullptr, offscreen},
        {{"encoder", "talk.wav", "--"}, nullptr, nullptr, nullptr, offscreen},
        {{"encoder", "--"}, nullptr, nullptr, nullptr, none},
        {{"encoder", "-"}, nullptr, nullptr, nullptr, offscreen},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.argv) line += std::string(a) + ' ';
        EXPECT_EQ(ChoosePlatform(static_cast<int>(c.argv.size()), c.argv.data(), c.display, c.wayland, c.platform),
                  c.choice)
            << line;
    }
}

TEST(CommandLine, ADisplayThatMayNotOpenIsTriedBeforeOffscreen) {
    const struct {
        const char* display;
        const char* wayland;
        const char* session;
        const char* platforms;
    } cases[] = {
        {":0", nullptr, nullptr, "xcb;offscreen"},     {nullptr, "wayland-0", nullptr, "wayland;offscreen"},
        {"", "wayland-0", "x11", "wayland;offscreen"}, {":0", "wayland-0", "x11", "xcb;offscreen"},
        {":0", "wayland-0", nullptr, "xcb;offscreen"}, {":0", "wayland-0", "wayland", "wayland;xcb;offscreen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayThenOffscreen(c.display, c.wayland, c.session), c.platforms)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.session ? c.session : "-");
    }
}

} // namespace
