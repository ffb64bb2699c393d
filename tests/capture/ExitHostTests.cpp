// A host that ends with the plug-in still loaded, in each order its end may take, ends cleanly.
#include <gtest/gtest.h>

#include "ProcessRun.h"

namespace {

// The bare host links none of the project: the platform layer comes in with the plug-in, so its teardown
// runs among the exit handlers, before the loader unloads the plug-in with a recording still going.
TEST(CapturePlugin, AHostMayEndWithThePlugInLoadedWhateverTheOrder) {
    const struct {
        const char* host;
        const char* how;
    } cases[] = {
        {QD_CAPTURE_EXIT_HOST, "recording"},      {QD_CAPTURE_EXIT_HOST, "stopped"}, {QD_CAPTURE_EXIT_HOST, "exit"},
        {QD_CAPTURE_EXIT_HOST, "unload-at-exit"}, {QD_CAPTURE_BARE_HOST, "return"},  {QD_CAPTURE_BARE_HOST, "exit"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunProcess(c.host, {QD_CAPTURE_PLUGIN, c.how});
        EXPECT_EQ(run.status, 0) << c.host << " " << c.how << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.host << " " << c.how;
    }
}

} // namespace
