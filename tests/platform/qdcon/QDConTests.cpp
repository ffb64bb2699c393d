// The connection library against the loopback server: the login proves the password without sending it and
// its answer belongs to one account, the header and blocks arrive framed and in order, the statuses the
// encoder's table knows come back (any other refusal as the generic failure), a paused server holds the data
// and a full queue makes Send wait, never refuse a block, and the window hears of it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "QDConFixture.h"

namespace {

TEST_F(QDCon, LoginProvesThePasswordWithoutSendingIt) {
    const std::string password = "open-sesame-4711";
    CLoopbackServer server({.password = password});
    ASSERT_EQ(ConnectTo(server, password.c_str()), 0);
    ASSERT_EQ(Header(), 0);
    lib.disconnect();
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    EXPECT_EQ(r.streamName, "talk");
    EXPECT_TRUE(r.answerGood);
    EXPECT_TRUE(r.bye);
    const auto& bytes = r.received;
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), password.begin(), password.end()), bytes.end());
    const auto n = Notifications();
    EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyConnected), n.end());
    EXPECT_EQ(n.back(), qdcon::kNotifyDisconnected);
}

struct AccountCase {
    const char* what;
    const char* host;
    bool otherPort;
    const char* name;
};

TEST_F(QDCon, AServerThatGivesEveryClientOneSaltAndChallengeGetsAnAnswerForEachAccount) {
    // It impersonates the real server: salt 0 and the same challenge for every client, then a refusal.
    const auto impersonate = [](const CLoopbackPeer& peer, const qdcon::Frame& frame) {
        if (frame.type == qdcon::kHello) {
            peer.SendFrame(qdcon::kChallenge, std::vector<std::uint8_t>(qdcon::kChallengePayload, 0));
            return LoopbackAction::kDone;
        }
        peer.SendFrame(qdcon::kRefuse, qdcon::EncodeStatus(qdcon::kLoginRefused));
        return LoopbackAction::kClose;
    };
    CLoopbackServer server({.onFrame = impersonate});
    CLoopbackServer other({.onFrame = impersonate});
    const AccountCase cases[] = {
        {"the account", "127.0.0.1", false, "talk"},
        {"another host name", "localhost", false, "talk"},
        {"another port", "127.0.0.1", true, "talk"},
        {"another stream", "127.0.0.1", false, "news"},
    };
    std::set<std::vector<std::uint8_t>> answers;
    for (const AccountCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CLoopbackServer& to = c.otherPort ? other : server;
        const std::size_t before = to.Record().received.size();
        EXPECT_EQ(lib.connect(m_window, c.host, to.Port(), c.name, "secret", 65536), qdcon::kLoginRefused);
        ASSERT_TRUE(to.WaitClosed());
        // The answer is the client's second frame on that connection.
        const std::vector<std::uint8_t> all = to.Record().received;
        qdcon::CFrameReader reader;
        reader.Append(all.data() + before, all.size() - before);
        qdcon::Frame hello, answer;
        ASSERT_EQ(reader.Take(hello), 1);
        ASSERT_EQ(reader.Take(answer), 1);
        ASSERT_EQ(answer.type, qdcon::kAnswer);
        EXPECT_TRUE(answers.insert(answer.payload).second) << "an answer of another account";
    }
}

TEST_F(QDCon, AWrongPasswordIsRefusedByTheServer) {
    CLoopbackServer server({.password = "sesame"});
    EXPECT_EQ(ConnectTo(server, "sesam"), qdcon::kLoginRefused);
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_FALSE(server.Record().answerGood);
    EXPECT_FALSE(server.Record().welcomed);
    // Without a connection nothing goes.
    EXPECT_EQ(lib.send("x", 1), qdcon::kInvalidSocket);
}

TEST_F(QDCon, HeaderBlockAndDataArriveFramedInOrder) {
    CLoopbackServer server;
    ASSERT_EQ(ConnectTo(server), 0);
    ASSERT_EQ(Header({9, 8, 7, 6}), 0);
    std::vector<std::uint8_t> all;
    for (std::uint8_t i = 0; i < 50; ++i) {
        const std::vector<std::uint8_t> block(20, i);
        ASSERT_EQ(lib.send(block.data(), 20), 0);
        all.insert(all.end(), block.begin(), block.end());
    }
    // Everything leaves the queue and the server takes it, and the record says so.
    for (int i = 0; i < 200 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const qdcon::ConnectionInfo record = Info();
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoStatusOffset), 0);
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoQueuedOffset), 0);
    lib.disconnect();
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    const std::vector<std::uint8_t> block{0xFD, 0x64, 0x71, 0x2E, 0, 0, 0, 0, 0x60, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(r.headerBlock, block);
    EXPECT_EQ(r.header, (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(r.blocks.size(), 50u);
    EXPECT_EQ(r.Data(), all);
}

struct RefusalCase {
    const char* when;
    LoopbackScript script;
    std::int32_t status;
};

TEST_F(QDCon, TheServersRefusalsAndTheClientsOwnChecksGiveTheirStatuses) {
    const RefusalCase cases[] = {
        {"stream name", {.refuseHello = 23}, 23},
        {"after login", {.refuseLogin = 28}, 28},
        {"a status the library does not know", {.refuseHello = 77}, qdcon::kConnectFailed},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.when);
        CLoopbackServer server(c.script);
        EXPECT_EQ(ConnectTo(server), c.status);
    }
    CLoopbackServer server;
    EXPECT_EQ(ConnectTo(server, "sesame", 65536, ""), qdcon::kBadStreamName);
    EXPECT_EQ(lib.connect(m_window, "", server.Port(), "talk", "sesame", 65536), qdcon::kUnknownHost);
    // A port nobody listens on: the server that was there has gone.
    unsigned closedPort;
    {
        CLoopbackServer gone;
        closedPort = gone.Port();
    }
    EXPECT_EQ(lib.connect(m_window, "127.0.0.1", closedPort, "talk", "sesame", 65536), qdcon::kConnectFailed);
}

TEST_F(QDCon, AHeaderRefusalAndALaterOneEndTheStream) {
    {
        CLoopbackServer server({.refuseHeader = 25});
        ASSERT_EQ(ConnectTo(server), 0);
        EXPECT_EQ(Header(), 25);
    }
    CLoopbackServer server({.refuseAfterData = 2, .refuseDataStatus = 24});
    ASSERT_EQ(ConnectTo(server), 0);
    ASSERT_EQ(Header(), 0);
    std::int32_t status = 0;
    for (int i = 0; i < 400 && status == 0; ++i) {
        status = lib.send("abcd", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, 24);
    EXPECT_EQ(qdcon::InfoField(Info(), qdcon::kInfoStatusOffset), 24);
    const auto n = Notifications();
    EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyLost), n.end());
}

TEST_F(QDCon, APausedServerHoldsTheDataAndAFullQueueMakesSendWait) {
    {
        CLoopbackServer server({.pauseUntilRelease = true});
        ASSERT_EQ(ConnectTo(server), 0);
        ASSERT_EQ(Header(), 0);
        // Taken, and held until the server resumes.
        EXPECT_EQ(lib.send("abcd", 4), qdcon::kHeld);
        EXPECT_EQ(lib.send("efgh", 4), qdcon::kHeld);
        const qdcon::ConnectionInfo held = Info();
        EXPECT_EQ(qdcon::InfoField(held, qdcon::kInfoStatusOffset), qdcon::kSending);
        EXPECT_EQ(qdcon::InfoField(held, qdcon::kInfoQueuedOffset), 2 * (5 + 4));
        EXPECT_TRUE(server.Record().blocks.empty());
        const auto paused = Notifications();
        EXPECT_NE(std::find(paused.begin(), paused.end(), qdcon::kNotifyBusy), paused.end());
        server.Release();
        for (int i = 0; i < 400 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(lib.send("ijkl", 4), qdcon::kOk);
        lib.disconnect();
        ASSERT_TRUE(server.WaitClosed());
        // Each block once, in order.
        const std::string data = "abcdefghijkl";
        EXPECT_EQ(server.Record().Data(), std::vector<std::uint8_t>(data.begin(), data.end()));
        const auto n = Notifications();
        EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyReady), n.end());
    }
    // A server that reads nothing: the 4096 bytes of the queue fill, and the next block waits until the server
    // has taken enough.
    CLoopbackServer server({.holdAfterHeader = true});
    ASSERT_EQ(ConnectTo(server, "sesame", 4096), 0);
    ASSERT_EQ(Header(), 0);
    const std::vector<std::uint8_t> block(1000, 0x55);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(lib.send(block.data(), 1000), 0);
    const qdcon::ConnectionInfo record = Info();
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoStatusOffset), qdcon::kSending);
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoQueuedOffset), 4 * 1005);
    std::thread release([&server] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server.Release();
    });
    EXPECT_EQ(lib.send(block.data(), 1000), 0);
    release.join();
    EXPECT_GT(server.Record().blocks.size(), 0u);
    EXPECT_LE(qdcon::InfoField(Info(), qdcon::kInfoQueuedOffset), 4096);
    for (int i = 0; i < 400 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(qdcon::InfoField(Info(), qdcon::kInfoStatusOffset), 0);
    lib.disconnect();
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_EQ(server.Record().Data(), std::vector<std::uint8_t>(5 * 1000, 0x55));
}

// Takes every queued message and dispatches it; the count of those that are not the window's notices of
// other things than a pause (a notice of a pause, or anything else queued on its behalf).
std::size_t DispatchCountingPauseMessages(plat::HWND window) {
    std::size_t count = 0;
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        const bool other = msg.hwnd == window && msg.message == qdcon::kNotifyMessage &&
                           msg.wParam != qdcon::kNotifyBusy && msg.wParam != qdcon::kNotifyReady;
        if (!other) ++count;
        plat::DispatchMessage(&msg);
    }
    return count;
}

// A server that flips between busy and ready as fast as it can before it takes the header: the flips are
// all taken by the time the header's answer is, and nothing is dispatched meanwhile, yet at most one message
// about them waits in the queue. The window hears busy and ready in turn, and last the server's last word.
TEST_F(QDCon, AFlippingServerKeepsOnePauseNoticeQueuedAndTheWindowHearsTheLastState) {
    constexpr int kFlips = 100000;
    for (const qdcon::FrameType last : {qdcon::kBusyFrame, qdcon::kReadyFrame}) {
        SCOPED_TRACE(last == qdcon::kBusyFrame ? "ends busy" : "ends ready");
        m_windows.log.clear();
        std::vector<std::uint8_t> flips;
        for (int i = 0; i < kFlips; ++i) {
            qdcon::AppendFrame(flips, qdcon::kBusyFrame, nullptr, 0);
            qdcon::AppendFrame(flips, qdcon::kReadyFrame, nullptr, 0);
        }
        if (last == qdcon::kBusyFrame) qdcon::AppendFrame(flips, qdcon::kBusyFrame, nullptr, 0);
        qdcon::AppendFrame(flips, qdcon::kHeaderTaken, nullptr, 0);
        const auto flip = [&flips](const CLoopbackPeer& peer, const qdcon::Frame& frame) {
            if (frame.type != qdcon::kHeader) return LoopbackAction::kUsual;
            peer.Send(flips);
            return LoopbackAction::kDone;
        };
        CLoopbackServer server({.onFrame = flip});
        ASSERT_EQ(ConnectTo(server), qdcon::kOk);
        ASSERT_EQ(Header(), qdcon::kOk);
        EXPECT_LE(DispatchCountingPauseMessages(m_window), 1u);
        std::vector<plat::WPARAM> heard;
        for (const plat::WPARAM n : Notifications()) {
            if (n == qdcon::kNotifyBusy || n == qdcon::kNotifyReady) heard.push_back(n);
        }
        EXPECT_EQ(std::adjacent_find(heard.begin(), heard.end()), heard.end()) << "the same state told twice";
        // A connection starts out ready.
        const plat::WPARAM state = heard.empty() ? qdcon::kNotifyReady : heard.back();
        EXPECT_EQ(state, last == qdcon::kBusyFrame ? qdcon::kNotifyBusy : qdcon::kNotifyReady);
    }
}

} // namespace
