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
    } cases[] = {
        {{"encoder"}, false, "", std::nullopt},
        {{"encoder", "talk.wav"}, true, "talk.wav", std::nullopt},
        {{"encoder", "my talk.wav"}, true, "my talk.wav", std::nullopt},
        {{"encoder", "talk.wav", "news.ini"}, true, "talk.wav", "news.ini"},
        {{"encoder", "/a b/talk.wav", "/c d/news.ini"}, true, "/a b/talk.wav", "/c d/news.ini"},
        // An empty settings name still names a file: every key takes its default.
        {{"encoder", "talk.wav", ""}, true, "talk.wav", ""},
        // An empty source still starts a batch run, which finds no source.
        {{"encoder", ""}, true, "", std::nullopt},
        {{"encoder", "talk.wav", "news.ini", "ignored"}, true, "talk.wav", "news.ini"},
    };
    for (const auto& c : cases) {
        const CCommandLine line = SplitCommandLine(c.args);
        EXPECT_EQ(line.given, c.given) << c.args.size();
        EXPECT_EQ(line.source, c.source);
        EXPECT_EQ(line.settings, c.settings);
    }
}

TEST(CommandLine, ABatchRunWithoutADisplayTakesTheOffscreenPlatform) {
    const struct {
        std::vector<const char*> argv;
        const char* display;
        const char* wayland;
        const char* platform;
        bool offscreen;
    } cases[] = {
        {{"encoder", "talk.wav"}, nullptr, nullptr, nullptr, true},
        {{"encoder", "talk.wav", "news.ini"}, "", "", "", true},
        {{"encoder", "talk.wav"}, ":0", nullptr, nullptr, false},
        {{"encoder", "talk.wav"}, nullptr, "wayland-0", nullptr, false},
        {{"encoder", "talk.wav"}, nullptr, nullptr, "xcb", false},
        // The window alone is no batch run: it fails to connect as before.
        {{"encoder"}, nullptr, nullptr, nullptr, false},
        {{"encoder", "-reverse"}, nullptr, nullptr, nullptr, false},
        // An option's value is no file; the platform asked for is taken.
        {{"encoder", "-style", "fusion"}, nullptr, nullptr, nullptr, false},
        {{"encoder", "-style", "fusion", "talk.wav"}, nullptr, nullptr, nullptr, true},
        {{"encoder", "--style", "fusion", "talk.wav"}, nullptr, nullptr, nullptr, true},
        {{"encoder", "-platform", "minimal", "talk.wav"}, nullptr, nullptr, nullptr, false},
        {{"encoder", "talk.wav", "-platform", "offscreen"}, nullptr, nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const char* a : c.argv) line += std::string(a) + ' ';
        EXPECT_EQ(WantsOffscreenPlatform(static_cast<int>(c.argv.size()), c.argv.data(), c.display, c.wayland,
                                         c.platform),
                  c.offscreen)
            << line;
    }
}

} // namespace
