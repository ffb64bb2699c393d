// The connection library against the loopback server: the login proves the password without sending it, the
// header and blocks arrive framed and in order, the statuses the encoder's table knows come back (any other
// refusal as the generic failure), a paused server and a full queue make Send say busy, and the window hears
// of it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "QDConFixture.h"

namespace {

// The password is distinctive so that a search of every byte the server received can only match if
// it travelled in the clear; the stream name, the good answer and the goodbye frame are read from
// the server's record.
TEST_F(QDCon, LoginProvesThePasswordWithoutSendingIt) {
    const std::string password = "open-sesame-4711";
    CLoopbackServer server({.password = password});
    ASSERT_EQ(ConnectTo(server, password.c_str()), 0);
    ASSERT_EQ(Header(), 0);
    disconnect();
    // The record is read only after the session has ended, so the goodbye frame is already in it
    // when the checks run.
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    EXPECT_EQ(r.streamName, "talk");
    EXPECT_TRUE(r.answerGood);
    EXPECT_TRUE(r.bye);
    const auto& bytes = r.received;
    // std::search returns end() only when the password's bytes appear nowhere as one contiguous
    // run in the received bytes.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), password.begin(), password.end()), bytes.end());
    const auto n = Notifications();
    EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyConnected), n.end());
    // The disconnect notification must be the last one the window got, not just one of them.
    EXPECT_EQ(n.back(), qdcon::kNotifyDisconnected);
}

TEST_F(QDCon, AWrongPasswordIsRefusedByTheServer) {
    CLoopbackServer server({.password = "sesame"});
    // "sesam" against "sesame": the server's check of the answer fails and the library reports
    // kLoginRefused.
    EXPECT_EQ(ConnectTo(server, "sesam"), qdcon::kLoginRefused);
    ASSERT_TRUE(server.WaitClosed());
    EXPECT_FALSE(server.Record().answerGood);
    // Record returns a copy each time; after a bad answer the server never sends its welcome.
    EXPECT_FALSE(server.Record().welcomed);
    // Without a connection nothing goes.
    EXPECT_EQ(send("x", 1), qdcon::kInvalidSocket);
}

TEST_F(QDCon, HeaderBlockAndDataArriveFramedInOrder) {
    CLoopbackServer server;
    ASSERT_EQ(ConnectTo(server), 0);
    ASSERT_EQ(Header({9, 8, 7, 6}), 0);
    std::vector<std::uint8_t> all;
    // Fifty blocks of 20 bytes, each filled with its own index, so a dropped, doubled or reordered
    // block changes the joined data.
    for (std::uint8_t i = 0; i < 50; ++i) {
        const std::vector<std::uint8_t> block(20, i);
        ASSERT_EQ(send(block.data(), 20), 0);
        all.insert(all.end(), block.begin(), block.end());
    }
    // Everything leaves the queue and the server takes it, and the record says so.
    for (int i = 0; i < 200 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) != 0; ++i) {
        // Up to 200 polls 5 ms apart, about one second, until the status field reads 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const qdcon::ConnectionInfo record = Info();
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoStatusOffset), 0);
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoQueuedOffset), 0);
    disconnect();
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    // The header block the library sends ahead of the header, compared byte for byte.
    const std::vector<std::uint8_t> block{0xFD, 0x64, 0x71, 0x2E, 0, 0, 0, 0, 0x60, 0xEA, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(r.headerBlock, block);
    EXPECT_EQ(r.header, (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(r.blocks.size(), 50u);
    // Data() joins the recorded blocks; equality with all checks both content and order.
    EXPECT_EQ(r.Data(), all);
}

// A scripted refusal, its label for SCOPED_TRACE and the status ConnectTo must return for it.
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
        // Tags any failure inside this iteration with the case's label.
        SCOPED_TRACE(c.when);
        // A fresh server per case, since each case plays a different script.
        CLoopbackServer server(c.script);
        EXPECT_EQ(ConnectTo(server), c.status);
    }
    CLoopbackServer server;
    // An empty stream name is refused as kBadStreamName.
    EXPECT_EQ(ConnectTo(server, "sesame", 65536, ""), qdcon::kBadStreamName);
    // An empty host name gives kUnknownHost.
    EXPECT_EQ(connect(m_window, "", server.Port(), "talk", "sesame", 65536), qdcon::kUnknownHost);
    // A port nobody listens on: the server that was there has gone.
    unsigned closedPort;
    {
        // This server is destroyed at the closing brace, so its port has no listener when the
        // connect below tries it.
        CLoopbackServer gone;
        closedPort = gone.Port();
    }
    EXPECT_EQ(connect(m_window, "127.0.0.1", closedPort, "talk", "sesame", 65536), qdcon::kConnectFailed);
}

TEST_F(QDCon, AHeaderRefusalAndALaterOneEndTheStream) {
    {
        // The login succeeds; only the header is refused, with 25.
        CLoopbackServer server({.refuseHeader = 25});
        ASSERT_EQ(ConnectTo(server), 0);
        EXPECT_EQ(Header(), 25);
    }
    // The server refuses with 24 once two data frames have arrived; sends before the library
    // learns of it return 0.
    CLoopbackServer server({.refuseAfterData = 2, .refuseDataStatus = 24});
    ASSERT_EQ(ConnectTo(server), 0);
    ASSERT_EQ(Header(), 0);
    std::int32_t status = 0;
    // Up to 400 sends 5 ms apart; the loop ends at the first non-zero status.
    for (int i = 0; i < 400 && status == 0; ++i) {
        status = send("abcd", 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, 24);
    // The refusal's status stays in the info record after send has reported it.
    EXPECT_EQ(qdcon::InfoField(Info(), qdcon::kInfoStatusOffset), 24);
    const auto n = Notifications();
    EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyLost), n.end());
}

TEST_F(QDCon, APausedServerAndAFullQueueMakeSendBusy) {
    {
        // The server asks for a pause before taking the header and resumes 100 ms later.
        CLoopbackServer server({.busyMs = 100});
        ASSERT_EQ(ConnectTo(server), 0);
        ASSERT_EQ(Header(), 0);
        // The first send right after the header meets the pause and is refused as busy.
        EXPECT_EQ(send("abcd", 4), qdcon::kBusy);
        std::int32_t status = qdcon::kBusy;
        // Retries every 5 ms, up to about two seconds, until send stops reporting busy.
        for (int i = 0; i < 400 && status == qdcon::kBusy; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            status = send("abcd", 4);
        }
        EXPECT_EQ(status, 0);
        disconnect();
        ASSERT_TRUE(server.WaitClosed());
        // The refused block never went: one block arrived.
        EXPECT_EQ(server.Record().blocks.size(), 1u);
        const auto n = Notifications();
        EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyBusy), n.end());
        EXPECT_NE(std::find(n.begin(), n.end(), qdcon::kNotifyReady), n.end());
    }
    // A server that reads nothing: the kernel's buffers fill, then the queue up to its 4096 bytes.
    CLoopbackServer server({.holdAfterHeader = true, .receiveBuffer = 4096});
    ASSERT_EQ(ConnectTo(server, "sesame", 4096), 0);
    ASSERT_EQ(Header(), 0);
    const std::vector<std::uint8_t> block(1000, 0x55);
    std::int32_t status = 0;
    int taken = 0;
    // Sends 1000-byte blocks until one is refused; taken counts the accepted ones, and the cap of
    // 1000 ends the loop if nothing ever fills.
    while (status == 0 && taken < 1000) {
        status = send(block.data(), 1000);
        if (status == 0) ++taken;
    }
    EXPECT_EQ(status, qdcon::kBusy);
    const qdcon::ConnectionInfo record = Info();
    EXPECT_EQ(qdcon::InfoField(record, qdcon::kInfoStatusOffset), qdcon::kSending);
    EXPECT_GT(qdcon::InfoField(record, qdcon::kInfoQueuedOffset), 0);
    // Bytes are still queued, and never more than the queue's 4096.
    EXPECT_LE(qdcon::InfoField(record, qdcon::kInfoQueuedOffset), 4096);
    // The server resumes reading; the loop waits until the queue has drained and the status is 0
    // again.
    server.Release();
    for (int i = 0; i < 400 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(qdcon::InfoField(Info(), qdcon::kInfoStatusOffset), 0);
    disconnect();
    ASSERT_TRUE(server.WaitClosed());
    // Every accepted block arrives and the refused one does not.
    EXPECT_EQ(server.Record().blocks.size(), static_cast<std::size_t>(taken));
}

} // namespace
