// The plug-in file as its caller sees it: exactly the nine exports, six under their plain names and three
// under the names their C++ declarations give them; the library's exit procedure; its version facts.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "ExportedNames.h"
#include "ProcessRun.h"
#include "micgrab/CaptureInterface.h"

namespace {

TEST(CapturePlugin, ExportsExactlyTheNineFunctions) {
    std::set<std::string> names;
    std::string error;
    ASSERT_TRUE(ExportedNames(QD_CAPTURE_PLUGIN, names, error)) << error;
    const std::set<std::string> expected = {"qdSetWaveFormat",       "qdStartRecording",      "qdGetRecordedData",
                                            "qdGetBusyBuffersRatio", "qdStopRecording",       "qdDestroyRecorder",
                                            "_Z13qdGetPositionv",    "_Z16qdPauseRecordingv", "_Z3WEPi"};
    EXPECT_EQ(names, expected);
    // A caller binds the nine by these names, the three of the C++ declarations alone as optional.
    CaptureEntryPoints entries;
    std::set<std::string> bound, optional;
    for (const plat::Export& entry : entries.Table()) {
        bound.insert(entry.name);
        if (entry.optional) optional.insert(entry.name);
    }
    EXPECT_EQ(bound, expected);
    EXPECT_EQ(optional, (std::set<std::string>{"_Z13qdGetPositionv", "_Z16qdPauseRecordingv", "_Z3WEPi"}));
}

TEST(CapturePlugin, TheExitProcedureAlwaysAnswersOne) {
    for (const plat::LONG reserved : {0, 1, -1, INT_MAX, INT_MIN}) EXPECT_EQ(WEP(reserved), 1) << reserved;
}

TEST(CapturePlugin, TheFileCarriesItsVersionFacts) {
    const ProcessResult dump = RunProcess("readelf", {"--string-dump=.qdversion", QD_CAPTURE_PLUGIN});
    ASSERT_EQ(dump.status, 0) << dump.err;
    for (const char* fact :
         {"FileVersion=2.1.0.0", "ProductVersion=2.1.0.0", "FileDescription=Recording Support for Quendel(tm) Encoder",
          "InternalName=micgrab", "OriginalFilename=micgrab.dll"}) {
        EXPECT_NE(dump.out.find(std::string(fact) + "\n"), std::string::npos) << fact << " in\n" << dump.out;
    }
}

} // namespace
