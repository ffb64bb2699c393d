// A run into the server stream made by the encoding view from its form's host, port, file name and
// password, against the loopback server: what arrives, the sending field while it runs, and the refusals.
#include <QAction>
#include <QApplication>

#include "LoopbackServer.h"
#include "MenuActions.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "codecs/CodecDll.h"

namespace {

constexpr std::uint32_t kRate = 8000;

class ViewServer : public ViewTest {
protected:
    // The form set for a file-to-server run (no control of the form selects the server: the view's own
    // mode switch does), with the fields typed as a person types them.
    void UseServer(unsigned port, const std::string& name, const std::string& password) {
        CTesselView& view = View();
        view.SelectModeButton(view.Tab(1025));
        Type(1027, "127.0.0.1");
        Type(1029, std::to_string(port));
        Type(1031, name);
        Type(1032, password);
    }
    // Start from the Encode menu once the menu offers it.
    bool StartFromTheMenu() {
        QAction* start = MenuAction(Frame(), QStringLiteral("&Start Encoding"));
        if (start == nullptr || !DispatchUntil([&] { return start->isEnabled(); }, 5000)) return false;
        start->trigger();
        return true;
    }
    bool SendingFieldShown() {
        for (const auto& field : View().OutputPanel().Fields()) {
            if (field->label == "Sending Buffers In Use:") return true;
        }
        return false;
    }
};

TEST_F(ViewServer, TheFormsServerFieldsGiveAStreamThatArrivesWhole) {
    const std::vector<std::int16_t> speech = BuzzSignal(30 * kRate, kRate);
    CLoopbackServer server;
    ASSERT_NE(server.Port(), 0u);
    CTesselView& view = Start();
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(speech, kRate)));
    UseServer(server.Port(), "morning", "sesame");
    ASSERT_TRUE(StartFromTheMenu());
    ASSERT_TRUE(DispatchUntil([&] { return view.Engine().IsEncoding(); }));
    EXPECT_TRUE(SendingFieldShown());
    SaveScreenshot(Frame(), "sending");
    ASSERT_TRUE(DispatchUntil([&] { return !Frame().IsEncoding() && !view.Engine().IsEncoding(); }));
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("Encoding process has finished"));
    EXPECT_FALSE(SendingFieldShown());
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    EXPECT_EQ(r.streamName, "morning");
    EXPECT_TRUE(r.answerGood);
    EXPECT_TRUE(r.bye);
    EXPECT_FALSE(r.header.empty());
    CCodecDll* codec = Frame().FindCodec(1);
    ASSERT_NE(codec, nullptr);
    EXPECT_TRUE(r.Data() == EncodeAll(*codec, speech, kRate)) << r.Data().size() << " bytes arrived";
}

TEST_F(ViewServer, ARefusedLoginIsReportedAndNoRunStarts) {
    const struct {
        const char* name;
        LoopbackScript script;
        const char* password;
        const char* message;
    } cases[] = {
        {"wrong password", {}, "guessed", "Error connecting to the Quendel Server."},
        {"stream name refused", {.refuseLogin = 23}, "sesame", "Invalid Stream Name."},
    };
    CTesselView& view = Start();
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(BuzzSignal(kRate, kRate), kRate)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopbackServer server(c.script);
        UseServer(server.Port(), "morning", c.password);
        ClearBoxes();
        ASSERT_TRUE(StartFromTheMenu());
        ASSERT_TRUE(DispatchUntil([&] { return !BoxTexts().empty(); }));
        ASSERT_TRUE(DispatchUntil([&] { return !Frame().IsEncoding() && !view.Engine().IsEncoding(); }));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(view.GetDestination(), nullptr);
        EXPECT_FALSE(SendingFieldShown());
        ASSERT_TRUE(server.WaitClosed());
        EXPECT_TRUE(server.Record().header.empty());
    }
}

} // namespace
