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

} // namespace
