// The checks of a run start: their order, the first failure the only message, and the frame out of its
// run state after every refused start.
#include <gtest/gtest.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

namespace {

using SetUp = std::function<void(FakeEngineView&)>;

struct StartCase {
    const char* name;
    SetUp setUp;
    std::uint32_t message; // 0: none
};

// Live input at a rate typed as text; a server destination.
SetUp Live(const char* rateText) {
    return [rateText](FakeEngineView& v) { v.settings = {plat::FALSE, plat::TRUE, "", "o.qd", "", 0, "", rateText}; };
}
SetUp Server(const char* host, std::uint32_t port, const char* stream) {
    return [=](FakeEngineView& v) {
        v.settings.destinationIsFile = plat::FALSE;
        v.settings.host = host;
        v.settings.port = port;
        v.settings.streamName = stream;
    };
}

class StartChecks : public EngineTest {};

TEST_F(StartChecks, TheFirstFailingCheckIsTheOnlyMessage) {
    const std::string source = Write("in.wav", Wave16(FrameSteps(10), 8000));
    const std::string destination = File("out.qd");
    const StartCase cases[] = {
        {"empty source path, no codec",
         [](FakeEngineView& v) {
             v.settings.sourcePath.clear();
             v.codec = nullptr;
         },
         IDS_ENTER_SOURCE_PATH},
        {"source that cannot be opened", [](FakeEngineView& v) { v.settings.sourcePath += "x"; }, 0},
        {"live rate 1999", Live("1999"), IDS_INVALID_SAMPLING_RATE},
        {"live rate 50001", Live(" +50001"), IDS_INVALID_SAMPLING_RATE},
        // Within the range the start goes on to open the live source, which the fake refuses silently.
        {"live rate 2000", Live("2000"), 0},
        {"live rate 50000", Live("50000Hz"), 0},
        {"no codec", [](FakeEngineView& v) { v.codec = nullptr; }, IDS_NO_ENCODER},
        {"empty destination path", [](FakeEngineView& v) { v.settings.destinationPath.clear(); },
         IDS_ENTER_DESTINATION_PATH},
        {"no host, bad port", Server("", 10, ""), IDS_ENTER_SERVER_HOST},
        {"port 999", Server("h", 999, "talk"), IDS_INVALID_SERVER_PORT},
        {"port 10000", Server("h", 10000, "talk"), IDS_INVALID_SERVER_PORT},
        {"port 1000, no stream name", Server("h", 1000, ""), IDS_ENTER_STREAM_NAME},
        // Then the server stream is opened, which the fake refuses silently.
        {"port 9999 and a stream name", Server("h", 9999, "talk"), 0},
        {"form that fails its validation", [](FakeEngineView& v) { v.formValid = plat::FALSE; }, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        m_view = std::make_unique<FakeEngineView>(m_frame);
        m_view->codec = Codec("28_8");
        m_view->SetFiles(source, destination);
        c.setUp(*m_view);
        ASSERT_TRUE(Run());
        const auto shown = ShownTexts();
        if (c.message != 0) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], LoadString(c.message));
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_FALSE(m_view->engine.IsEncoding());
        EXPECT_FALSE(m_frame.encoding);
        EXPECT_FALSE(m_frame.stopRequested);
        EXPECT_FALSE(std::filesystem::exists(destination));
    }
}

TEST_F(StartChecks, AStartRequestDuringARunIsIgnored) {
    m_view->codec = Codec("28_8");
    m_view->SetFiles(Write("in.wav", Wave16(FrameSteps(500), 8000)), File("out.qd"));
    int starts = 0;
    ASSERT_TRUE(RunUntil([&] {
        if (starts++ == 0) m_view->engine.OnStartEncoding(); // as a second command 135 would
        return false;
    }));
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(ReadClip(File("out.qd")).dataLength, 500u * 38u);
}

} // namespace
