// A host that ends with the plug-in still loaded, in each order its end may take, ends cleanly.
#include <gtest/gtest.h>

#include "ProcessRun.h"

namespace {

TEST(CapturePlugin, AHostMayEndWithThePlugInLoadedWhateverTheOrder) {
    for (const char* how : {"recording", "stopped", "exit", "unload-at-exit"}) {
        const ProcessResult run = RunProcess(QD_CAPTURE_EXIT_HOST, {QD_CAPTURE_PLUGIN, how});
        EXPECT_EQ(run.status, 0) << how << ": " << run.err;
        EXPECT_EQ(run.err, "") << how;
    }
}

// A host that links none of the project: the platform layer comes in with the plug-in, so its teardown
// runs among the exit handlers, before the loader unloads the plug-in with a recording still going.
TEST(CapturePlugin, AHostThatLoadsOnlyThePlugInMayEndWhileItRecords) {
    for (const char* how : {"return", "exit"}) {
        const ProcessResult run = RunProcess(QD_CAPTURE_BARE_HOST, {QD_CAPTURE_PLUGIN, how});
        EXPECT_EQ(run.status, 0) << how << ": " << run.err;
        EXPECT_EQ(run.err, "") << how;
    }
}

} // namespace
