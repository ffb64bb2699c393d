// The six entry points under their plain names, over the library's one connection.
#include <type_traits>

#include "Client.h"
#include "PauseNotices.h"
#include "plat/message_queue.h"
#include "qdcon/QDCon.h"

#define QDCON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void PostNotification(plat::HWND window, qdcon::Notification what, std::int32_t status) {
    // A server may flip between busy and ready faster than the window's thread takes messages.
    if (what == qdcon::kNotifyBusy || what == qdcon::kNotifyReady) {
        qdcon::NotePause(what);
        return;
    }
    plat::PostMessage(window, qdcon::kNotifyMessage, what, status);
}

qdcon::CClient& Connection() {
    static qdcon::CClient client(PostNotification);
    return client;
}

} // namespace

QDCON_EXPORT std::int32_t Connect(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                                  const char* password, std::int32_t bufferBytes) {
    qdcon::AttachPauseNotices(window);
    return Connection().Connect(window, host, port, streamName, password, bufferBytes);
}

QDCON_EXPORT std::int32_t SendHeader(const qdcon::StreamHeaderBlock* block, const void* header, std::int32_t length) {
    if (block == nullptr) return qdcon::kProtocolError;
    return Connection().SendHeader(*block, header, length);
}

QDCON_EXPORT std::int32_t Send(const void* data, std::int32_t length) {
    const std::int32_t status = Connection().Send(data, length);
#ifdef QDCON_SEND_ANSWERS_HELD
    // A build for the tests: every block taken is answered as held.
    if (status == qdcon::kOk) return qdcon::kHeld;
#endif
    return status;
}

QDCON_EXPORT std::int32_t Disconnect() {
    Connection().Disconnect();
    return qdcon::kOk;
}

QDCON_EXPORT std::int32_t GetConnectionInfo(qdcon::ConnectionInfo* info) {
    if (info == nullptr) return qdcon::kProtocolError;
    return Connection().GetInfo(*info);
}

#ifndef QDCON_WITHOUT_TIME_STAMP
// Streams carry no time stamps of their own: the server times them by their bytes per minute.
QDCON_EXPORT std::int32_t SetTimeStamp() { return qdcon::kOk; }
#endif

// Each entry point has the type the binding casts it to.
static_assert(std::is_same_v<decltype(&Connect), qdcon::ConnectProc>);
static_assert(std::is_same_v<decltype(&SendHeader), qdcon::SendHeaderProc>);
static_assert(std::is_same_v<decltype(&Send), qdcon::SendProc>);
static_assert(std::is_same_v<decltype(&Disconnect), qdcon::DisconnectProc>);
static_assert(std::is_same_v<decltype(&GetConnectionInfo), qdcon::GetConnectionInfoProc>);
