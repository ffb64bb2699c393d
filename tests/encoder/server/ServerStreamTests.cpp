// The server stream outside a run: the binding's missing library and functions, the owner it needs, the
// status table at connection time, the end of the stream, the buffer figures and the header block.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>

#include "ServerFixture.h"
#include "core/StringIds.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"

namespace {

using ServerStream = ServerTest;

TEST_F(ServerStream, AMissingLibraryOrFunctionIsReportedWithoutAConnection) {
    CLoopbackServer server;
    // There are two failures: a path that does not exist, and a library lacking its time-stamp
    // function. Both must give the same message and no sending.
    for (const char* library : {"/nonexistent/QDCon.so", QD_QDCON_WITHOUT_TIME_STAMP}) {
        SCOPED_TRACE(library);
        ClearBoxes();
        CServerStream stream("127.0.0.1", server.Port(), "talk", "sesame", m_view.get(), library);
        EXPECT_EQ(stream.GetState(), CAudioFile::kReported);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Could not find QDCon.DLL required for sending data."});
        EXPECT_FALSE(stream.IsSending());
    }
    // No stream name reached the server, so no connection was attempted.
    EXPECT_TRUE(server.Record().streamName.empty());
}

// Only the encoding view can own a stream; without an owner the stream is an internal error.
static_assert(!std::is_constructible_v<CServerStream, const char*, unsigned, const char*, const char*, FakeOwner*>);

TEST_F(ServerStream, WithoutTheEncodingViewAsOwnerItIsAnInternalError) {
    // A null owner turns construction into the reported internal error.
    CServerStream stream("127.0.0.1", 4000, "talk", "sesame", nullptr);
    EXPECT_EQ(stream.GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Internal error"});
}

struct StatusCase {
    std::int32_t status;
    const char* text; // null: no message
    // Refused with by the loopback server, or returned by a library that answers with its port.
    bool byServer;
};

// In server cases, the loopback server refuses the hello with the status. In library cases, the
// stream's port is the status, because that library's Connect answers with its port. The same
// number can therefore give different texts. For example, 55 from the library gives the sockets
// text, while 55 from the server gives the generic connection failure. Status 1 from the library
// shows no message.
TEST_F(ServerStream, EveryStatusOfTheConnectionGivesItsMessage) {
    const StatusCase cases[] = {
        {1, nullptr, false},
        {18, "Invalid socket.", true},
        {19, "Error connecting to the Quendel Server.", true},
        {20, "Error connecting to the Quendel Server.", true},
        {21, "Error connecting to the Quendel Server.", true},
        {22, "Unable to locate host 127.0.0.1.", true},
        {23, "Invalid Stream Name.", true},
        {24, "Error in  audio data transmission.", true},
        {25, "Error in  audio data transmission.", true},
        {28, "Server not responding.", true},
        {55, "Winsock DLL could not be found.", false},
        {77, "Encoder error 77 occured.", false},
        // A refusal the library does not know, success included, is its generic failure.
        {0, "Error connecting to the Quendel Server.", true},
        {55, "Error connecting to the Quendel Server.", true},
        {77, "Error connecting to the Quendel Server.", true},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << (c.byServer ? " by the server" : " by the library"));
        ClearBoxes();
        m_frame.statusTexts.clear();
        CLoopbackServer server({.refuseHello = c.status});
        std::unique_ptr<CServerStream> stream;
        if (c.byServer) {
            stream = std::make_unique<CServerStream>("127.0.0.1", server.Port(), "talk", "sesame", m_view.get());
        } else {
            stream = std::make_unique<CServerStream>("127.0.0.1", static_cast<std::uint32_t>(c.status), "talk",
                                                     "sesame", m_view.get(), QD_QDCON_PORT_STATUS);
        }
        EXPECT_EQ(stream->GetState(), CAudioFile::kReported);
        EXPECT_EQ(ShownTexts(), c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        // Every case, whatever its message, shows connecting and then ready to encode.
        EXPECT_EQ(m_frame.statusTexts, (std::vector<std::uint32_t>{IDS_STATUS_CONNECTING, IDS_STATUS_READY_TO_ENCODE}));
        // Disconnected at once: Write reports the transmission error.
        ClearBoxes();
        // The stream is disconnected after the failure, so Write returns 0 and shows the
        // transmission error.
        EXPECT_EQ(stream->Write("x", 1), 0);
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Error in  audio data transmission."});
    }
}

TEST_F(ServerStream, AWrongPasswordIsRefusedAndNeverSent) {
    CLoopbackServer server({.password = "sesame"});
    CServerStream stream("127.0.0.1", server.Port(), "talk", "guessed-wrong", m_view.get());
    EXPECT_EQ(stream.GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Error connecting to the Quendel Server."});
    ASSERT_TRUE(server.WaitClosed());
    const LoopbackRecord r = server.Record();
    // The server reports a bad answer. The search below checks that the password's bytes appear
    // neither in what the server received nor in any shown text.
    EXPECT_FALSE(r.answerGood);
    const std::string password = "guessed-wrong";
    EXPECT_EQ(std::search(r.received.begin(), r.received.end(), password.begin(), password.end()), r.received.end());
    for (const std::string& text : ShownTexts()) EXPECT_EQ(text.find(password), std::string::npos);
}

// Waits until the stream says it no longer sends; false when it still does after a few seconds.
bool Drained(CServerStream& stream) {
    // A limit of 1000 tries at 5 ms bounds the wait to about five seconds.
    for (int i = 0; i < 1000 && stream.IsSending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stream.IsSending();
}

TEST_F(ServerStream, FinishClosesTheConnectionOnceTheServerHasEveryBlock) {
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "the server has not read the block" : "the server has taken the block");
        ClearBoxes();
        // When holding, the server reads nothing after the header until Release, so the block
        // stays unsent.
        CLoopbackServer server({.holdAfterHeader = holding});
        CServerStream stream("127.0.0.1", server.Port(), "talk", "sesame", m_view.get());
        ASSERT_EQ(stream.GetState(), CAudioFile::kCompressed);
        stream.Start(plat::TRUE);
        ASSERT_EQ(stream.Write("abcdefghijklmnopqrst", 20), 20);
        EXPECT_FALSE(stream.IsBusy());
        // Seek(0, 0) returns 20, the 20 bytes just written.
        EXPECT_EQ(stream.Seek(0, 0), 20);
        if (!holding) {
            ASSERT_TRUE(Drained(stream));
        }
        // Without holding, the drain above has already emptied the stream, so Finish can close the
        // connection at once.
        stream.Finish(plat::TRUE);
        if (holding) {
            // Closing now would cut the block off: the connection stays for the run's drain.
            EXPECT_TRUE(stream.IsSending());
            // Once released, the server reads the block and the stream drains.
            server.Release();
            ASSERT_TRUE(Drained(stream));
        } else {
            // Disconnected while the stream object is still there.
            ASSERT_TRUE(server.WaitClosed());
            EXPECT_FALSE(stream.IsSending());
            EXPECT_EQ(stream.Write("x", 1), 0);
            EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Error in  audio data transmission."});
        }
        const LoopbackRecord r = server.Record();
        // Either way the server receives exactly one block with the written bytes.
        ASSERT_EQ(r.blocks.size(), 1u);
        EXPECT_EQ(std::string(r.blocks[0].begin(), r.blocks[0].end()), "abcdefghijklmnopqrst");
    }
}

TEST_F(ServerStream, TheOutgoingBufferComesFromThePreference) {
    const std::pair<const char*, std::int32_t> cases[] = {
        {"1", 65536}, {"2", 2048}, {"1024", 1048576}, {"2000", 65536}, {"", 65536}};
    for (const auto& [stored, bytes] : cases) {
        SCOPED_TRACE(stored);
        std::unique_ptr<CSettings> settings(CreateSettings());
        settings->SetString(Pref::NetOutBufferSize, stored);
        // A library path that does not exist keeps the stream from connecting, yet it still
        // reports its buffer, so no server is needed.
        CServerStream stream("127.0.0.1", 4000, "talk", "", m_view.get(), "/nonexistent/QDCon.so");
        EXPECT_EQ(stream.GetOutgoingBufferBytes(), bytes);
    }
}

// The worked cases show how the fill is reported. An empty queue reads 0 %. One byte of 65536
// already reads 1 %. 32768 bytes read 50 %. Any queue at or beyond the buffer is capped at 100 %.
// Products such as 43000000 × 100 need the 64-bit arithmetic.
TEST(ServerStreamFigures, TheFillIsRoundedHalfUpInSixtyFourBits) {
    const struct {
        std::int64_t queued;
        std::int32_t buffer;
        int percent;
    } cases[] = {
        {0, 65536, 0},       {1, 65536, 1},        {1000, 65536, 2},           {32768, 65536, 50},
        {65536, 65536, 100}, {100000, 65536, 100}, {0x7FFFFFFF, 1048576, 100}, {43000000, 1048576, 100},
        {5242, 1048576, 1},  {15729, 1048576, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        EXPECT_EQ(CServerStream::BufferPercent(c.queued, c.buffer), c.percent);
    }
    // 21 megabytes of a 32-megabyte queue: 66 %, where 32 bits would have overflowed.
    EXPECT_EQ(CServerStream::BufferPercent(22000000, 33554432), 66);
}

TEST(ServerStreamFigures, TheHeaderBlockIsEighteenLittleEndianBytes) {
    // Here 60000 lands at offset 8 as FD? no: as 60 EA and 0x1234 lands at offset 12 as 34 12,
    // both little-endian. The first four bytes are a fixed value, and bytes 4 to 7 and 16 to 17
    // are zero.
    const qdcon::StreamHeaderBlock block = CServerStream::MakeHeaderBlock(60000, 0x1234);
    const std::uint8_t expected[18] = {0xFD, 0x64, 0x71, 0x2E, 0, 0, 0, 0, 0x60, 0xEA, 0, 0, 0x34, 0x12, 0, 0, 0, 0};
    // The block must have no padding, so that its 18 bytes can be sent as they lie.
    static_assert(sizeof block == 18);
    EXPECT_EQ(std::memcmp(block.bytes, expected, 18), 0);
}

} // namespace
