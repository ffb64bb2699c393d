// The plug-in file as its caller sees it: exactly the eight exports, under their plain names.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "ProcessRun.h"

namespace {

TEST(CapturePlugin, ExportsExactlyTheEightFunctions) {
    const ProcessResult nm = RunProcess("nm", {"-D", "--defined-only", QD_CAPTURE_PLUGIN});
    ASSERT_EQ(nm.status, 0) << nm.err;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        char address[64], type[8], name[400];
        if (std::sscanf(line.c_str(), "%63s %7s %399s", address, type, name) == 3) names.insert(name);
    }
    const std::set<std::string> expected = {"qdSetWaveFormat",       "qdStartRecording", "qdGetRecordedData",
                                            "qdGetBusyBuffersRatio", "qdStopRecording",  "qdDestroyRecorder",
                                            "qdGetPosition",         "qdPauseRecording"};
    EXPECT_EQ(names, expected);
}

} // namespace
