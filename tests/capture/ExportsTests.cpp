// The plug-in file as its caller sees it: exactly the eight exports, under their plain names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ExportedNames.h"

namespace {

TEST(CapturePlugin, ExportsExactlyTheEightFunctions) {
    std::set<std::string> names;
    std::string error;
    ASSERT_TRUE(ExportedNames(QD_CAPTURE_PLUGIN, names, error)) << error;
    const std::set<std::string> expected = {"qdSetWaveFormat",       "qdStartRecording", "qdGetRecordedData",
                                            "qdGetBusyBuffersRatio", "qdStopRecording",  "qdDestroyRecorder",
                                            "qdGetPosition",         "qdPauseRecording"};
    EXPECT_EQ(names, expected);
}

} // namespace
