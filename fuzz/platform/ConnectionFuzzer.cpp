// Arbitrary bytes as everything a server says to the client, then its close: the login, the header's
// answer, a few data blocks, the connection's figures and the goodbye. Every status the client gives is one
// of its own for that call, and no call waits: the close is always there.
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Client.h"

namespace {

bool IsFailure(std::int32_t status) {
    switch (status) {
    case qdcon::kInvalidSocket:
    case qdcon::kConnectFailed:
    case qdcon::kConnectionLost:
    case qdcon::kLoginRefused:
    case qdcon::kUnknownHost:
    case qdcon::kBadStreamName:
    case qdcon::kSendFailed:
    case qdcon::kProtocolError:
    case qdcon::kNotResponding:
        return true;
    default:
        return false;
    }
}

void Expect(bool good) {
    if (!good) std::abort();
}

void CheckNotification(plat::HWND, qdcon::Notification what, std::int32_t status) {
    Expect(what >= qdcon::kNotifyConnected && what <= qdcon::kNotifyDisconnected);
    Expect(what == qdcon::kNotifyLost ? IsFailure(status) : status == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    // The server's side: all it says is there before the client starts; what the socket does not take is cut.
    if (size != 0) (void)::send(ends[1], data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(ends[1], SHUT_WR);

    // The cheapest key, so that each run costs microseconds: the key's cost is no part of the protocol.
    qdcon::CClient client(CheckNotification, {.keyCost = {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}});
    plat::HWND window = reinterpret_cast<plat::HWND>(&client);
    const std::int32_t connected = client.ConnectOver(ends[0], window, "127.0.0.1", 4000, "talk", "sesame", 64);
    Expect(connected == qdcon::kOk || IsFailure(connected));
    if (connected == qdcon::kOk) {
        qdcon::StreamHeaderBlock block{};
        const std::int32_t header = client.SendHeader(block, "hdr", 3);
        Expect(header == qdcon::kOk || IsFailure(header));
        for (int i = 0; i < 4; ++i) {
            const std::int32_t sent = client.Send("abcdefghijklmnopqrstuvwxyz", 26);
            Expect(sent == qdcon::kOk || sent == qdcon::kHeld || IsFailure(sent));
        }
        qdcon::ConnectionInfo info{};
        Expect(client.GetInfo(info) == qdcon::kOk);
        const std::int32_t status = qdcon::InfoField(info, qdcon::kInfoStatusOffset);
        Expect(status == qdcon::kOk || status == qdcon::kSending || IsFailure(status));
        client.Disconnect();
    }
    ::close(ends[1]);
    return 0;
}
