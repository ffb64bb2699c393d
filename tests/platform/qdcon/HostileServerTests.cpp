// Servers that stall, flood, trickle, break off mid-frame, take nothing more or refuse with a status that
// means success: each call of the library ends within its own time limit, and with a failure that the
// encoder's table knows. Each
// call's time is printed. The bound checked is far above the longest limit, so that a loaded machine never
// reaches it, while a call that waits until the hostile server gives up (a minute) does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "QDConFixture.h"

namespace {

constexpr auto kHostileTime = std::chrono::seconds(60);
constexpr double kBoundSeconds = 30;

// Runs call, prints how long it took and returns that in seconds.
template <class Call>
double Timed(const std::string& what, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ timing   ] %s: %.3f s\n", what.c_str(), seconds);
    return seconds;
}

std::vector<std::uint8_t> FrameBytes(qdcon::FrameType type, std::size_t length) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> payload(length, 0x5A);
    qdcon::AppendFrame(out, type, payload.data(), payload.size());
    return out;
}

std::vector<std::uint8_t> RefuseBytes(std::int32_t status) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> payload = qdcon::EncodeStatus(status);
    qdcon::AppendFrame(out, qdcon::kRefuse, payload.data(), payload.size());
    return out;
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first bytes of a frame.
std::vector<std::uint8_t> FrameStart(qdcon::FrameType type, std::size_t length, std::size_t sent) {
    std::vector<std::uint8_t> out = FrameBytes(type, length);
    out.resize(sent);
    return out;
}

// A frame head that claims more than any frame may hold.
std::vector<std::uint8_t> OversizedHead(qdcon::FrameType type) {
    const std::uint32_t length = qdcon::kMaxPayload + 1;
    return {type, static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

using Act = std::function<LoopbackAction(const CLoopbackPeer&)>;

// The act for frames of one type; the server answers the others as usual.
decltype(LoopbackScript::onFrame) On(qdcon::FrameType type, Act act) {
    return [type, act](const CLoopbackPeer& peer, const qdcon::Frame& frame) {
        return frame.type == type ? act(peer) : LoopbackAction::kUsual;
    };
}

// The bytes, again every everyMs, until the client has gone or the hostile time is over.
Act Repeat(std::vector<std::uint8_t> bytes, int everyMs) {
    return [bytes, everyMs](const CLoopbackPeer& peer) {
        const auto end = std::chrono::steady_clock::now() + kHostileTime;
        while (std::chrono::steady_clock::now() < end && peer.Send(bytes) && peer.Pause(everyMs)) {}
        return LoopbackAction::kClose;
    };
}

Act Then(std::vector<std::uint8_t> bytes, LoopbackAction after) {
    return [bytes, after](const CLoopbackPeer& peer) {
        peer.Send(bytes);
        return after;
    };
}

const Act kSilent = [](const CLoopbackPeer&) { return LoopbackAction::kDone; };

struct HostileCase {
    const char* what;
    LoopbackScript script;
    std::int32_t status;
};

std::string Named(const char* call, const HostileCase& c) { return std::string(call) + ", " + c.what; }

TEST_F(QDCon, AHostileServerAtTheLoginEndsConnectInTime) {
    using namespace qdcon;
    const HostileCase cases[] = {
        {"silent server", {.onFrame = On(kHello, kSilent)}, kNotResponding},
        {"oversized frame",
         {.onFrame = On(kHello, Then(OversizedHead(kChallenge), LoopbackAction::kDone))},
         kProtocolError},
        {"closed mid-frame",
         {.onFrame = On(kHello, Then(FrameStart(kChallenge, kChallengePayload, 20), LoopbackAction::kClose))},
         kConnectFailed},
        {"Refuse 0 at the stream name", {.refuseHello = 0}, kConnectFailed},
        {"Refuse 0 after the answer", {.refuseLogin = 0}, kConnectFailed},
        {"Refuse with the held status", {.refuseHello = kHeld}, kConnectFailed},
        {"Refuse with an unknown status", {.refuseHello = 77}, kConnectFailed},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLoopbackServer server(c.script);
        std::int32_t status = kOk;
        EXPECT_LT(Timed(Named("Connect", c), [&] { status = ConnectTo(server); }), kBoundSeconds);
        EXPECT_EQ(status, c.status);
        // Nothing is left connected.
        EXPECT_EQ(lib.send("x", 1), kInvalidSocket);
    }
}

TEST_F(QDCon, AHostileServerAfterTheHeaderEndsSendHeaderInTime) {
    using namespace qdcon;
    const HostileCase cases[] = {
        {"Ready flood", {.onFrame = On(kHeader, Repeat(FrameBytes(kReadyFrame, 0), 100))}, kNotResponding},
        {"silent server", {.onFrame = On(kHeader, kSilent)}, kNotResponding},
        {"oversized frame",
         {.onFrame = On(kHeader, Then(OversizedHead(kHeaderTaken), LoopbackAction::kDone))},
         kProtocolError},
        {"closed mid-frame",
         {.onFrame = On(kHeader, Then(FrameStart(kDataTaken, 4, 3), LoopbackAction::kClose))},
         kConnectionLost},
        {"Refuse 0", {.refuseHeader = 0}, kConnectionLost},
        {"Refuse with an unknown status", {.refuseHeader = 99}, kConnectionLost},
        // Frames that came before a close count first, though the login's wait read them all.
        {"Refuse and close with the welcome",
         {.onFrame =
              On(kAnswer, Then(Concat(FrameBytes(kWelcome, 0), RefuseBytes(kBadStreamName)), LoopbackAction::kClose))},
         kBadStreamName},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLoopbackServer server(c.script);
        ASSERT_EQ(ConnectTo(server), kOk);
        std::int32_t status = kOk;
        EXPECT_LT(Timed(Named("SendHeader", c), [&] { status = Header(); }), kBoundSeconds);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(InfoField(Info(), kInfoStatusOffset), c.status);
    }
}

TEST_F(QDCon, AHostileServerWhileSendingEndsTheStreamWithAKnownFailure) {
    using namespace qdcon;
    const HostileCase cases[] = {
        {"closed mid-frame",
         {.onFrame = On(kData, Then(FrameStart(kDataTaken, 4, 3), LoopbackAction::kClose))},
         kConnectionLost},
        {"oversized frame",
         {.onFrame = On(kData, Then(OversizedHead(kDataTaken), LoopbackAction::kDone))},
         kProtocolError},
        {"Refuse 0", {.refuseAfterData = 1, .refuseDataStatus = 0}, kConnectionLost},
        {"Refuse with the held status", {.refuseAfterData = 1, .refuseDataStatus = kHeld}, kConnectionLost},
        {"takes more frames than were sent",
         {.onFrame = On(kData, Then(FrameBytes(kDataTaken, 4), LoopbackAction::kDone))},
         kProtocolError},
        {"Refuse with the sending status", {.refuseAfterData = 1, .refuseDataStatus = kSending}, kConnectionLost},
        {"Refuse with an unknown status", {.refuseAfterData = 1, .refuseDataStatus = 99}, kConnectionLost},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLoopbackServer server(c.script);
        ASSERT_EQ(ConnectTo(server), kOk);
        ASSERT_EQ(Header(), kOk);
        std::int32_t status = kOk;
        // Until the failure shows: the server's answer comes after the block.
        const double seconds = Timed(Named("Send until it fails", c), [&] {
            for (int i = 0; i < 2000 && (status == kOk || status == kHeld); ++i) {
                status = lib.send("abcd", 4);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        EXPECT_LT(seconds, kBoundSeconds);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(InfoField(Info(), kInfoStatusOffset), c.status);
    }
}

TEST_F(QDCon, AServerThatTakesNothingMoreEndsSendInTime) {
    using namespace qdcon;
    const auto pauseForGood = [](const CLoopbackPeer& peer) {
        peer.SendFrame(kBusyFrame);
        peer.SendFrame(kHeaderTaken);
        return LoopbackAction::kDone;
    };
    const HostileCase cases[] = {
        {"paused for good", {.onFrame = On(kHeader, pauseForGood)}, kNotResponding},
        {"never says it took the data", {.onFrame = On(kData, kSilent)}, kNotResponding},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        CLoopbackServer server(c.script);
        ASSERT_EQ(ConnectTo(server, "sesame", 4096), kOk);
        ASSERT_EQ(Header(), kOk);
        const std::vector<std::uint8_t> block(1000, 0x55);
        std::int32_t status = kOk;
        int taken = 0;
        const double seconds = Timed(Named("Send until the queue is full", c), [&] {
            for (; taken < 100 && (status == kOk || status == kHeld); ++taken) status = lib.send(block.data(), 1000);
        });
        EXPECT_LT(seconds, kBoundSeconds);
        EXPECT_EQ(status, c.status);
        // Four blocks fill the queue; the fifth found no room in time.
        EXPECT_EQ(taken, 5);
        EXPECT_EQ(InfoField(Info(), kInfoStatusOffset), c.status);
    }
}

TEST_F(QDCon, DisconnectEndsInTimeWhileTheServerTricklesAfterBye) {
    CLoopbackServer server({.onFrame = On(qdcon::kBye, Repeat({0x5A}, 20))});
    ASSERT_EQ(ConnectTo(server), qdcon::kOk);
    ASSERT_EQ(Header(), qdcon::kOk);
    EXPECT_LT(Timed("Disconnect, trickle after Bye", [&] { lib.disconnect(); }), kBoundSeconds);
    ASSERT_TRUE(server.WaitClosed(60000));
    // The Bye went out first (the trickle answered it).
    const std::vector<std::uint8_t> bye = FrameBytes(qdcon::kBye, 0);
    const std::vector<std::uint8_t> received = server.Record().received;
    ASSERT_GE(received.size(), bye.size());
    EXPECT_TRUE(std::equal(bye.begin(), bye.end(), received.end() - static_cast<std::ptrdiff_t>(bye.size())));
}

TEST_F(QDCon, EightMegabytesOfSmallFramesHoldNoSendAndTheStreamGoesOn) {
    // The header is taken, then 8 MB of Ready frames come at once.
    const auto flood = [](const CLoopbackPeer& peer) {
        std::vector<std::uint8_t> bytes;
        qdcon::AppendFrame(bytes, qdcon::kHeaderTaken, nullptr, 0);
        while (bytes.size() < (8u << 20)) qdcon::AppendFrame(bytes, qdcon::kReadyFrame, nullptr, 0);
        peer.Send(bytes);
        return LoopbackAction::kDone;
    };
    CLoopbackServer server({.onFrame = On(qdcon::kHeader, flood)});
    ASSERT_EQ(ConnectTo(server), qdcon::kOk);
    // The flood reaches whichever call reads first.
    std::int32_t status = qdcon::kInvalidSocket;
    EXPECT_LT(Timed("SendHeader, 8 MB of small frames", [&] { status = Header(); }), kBoundSeconds);
    ASSERT_EQ(status, qdcon::kOk);
    EXPECT_LT(Timed("Send, 8 MB of small frames", [&] { status = lib.send("abcd", 4); }), kBoundSeconds);
    EXPECT_EQ(status, qdcon::kOk);
    // The server takes the block once the flood has gone through.
    const double drained = Timed("GetConnectionInfo until the block is taken, 8 MB of small frames", [&] {
        for (int i = 0; i < 3000 && qdcon::InfoField(Info(), qdcon::kInfoStatusOffset) == qdcon::kSending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_LT(drained, kBoundSeconds);
    EXPECT_EQ(qdcon::InfoField(Info(), qdcon::kInfoStatusOffset), qdcon::kOk);
    EXPECT_EQ(server.Record().blocks.size(), 1u);
}

} // namespace
