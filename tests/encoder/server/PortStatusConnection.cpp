// A connection library whose Connect answers with the port it is given as its status: the statuses that no
// server makes the real library return (success codes, the sockets library's, any other number) still reach
// the encoder's message table.
#include <cstdint>

#include "qdcon/QDCon.h"

#define PORT_STATUS_EXPORT extern "C" __attribute__((visibility("default")))

PORT_STATUS_EXPORT std::int32_t Connect(plat::HWND, const char*, std::uint32_t port, const char*, const char*,
                                        std::int32_t) {
    return static_cast<std::int32_t>(port);
}
PORT_STATUS_EXPORT std::int32_t SendHeader(const qdcon::StreamHeaderBlock*, const void*, std::int32_t) {
    return qdcon::kInvalidSocket;
}
PORT_STATUS_EXPORT std::int32_t Send(const void*, std::int32_t) { return qdcon::kInvalidSocket; }
PORT_STATUS_EXPORT std::int32_t Disconnect() { return qdcon::kOk; }
PORT_STATUS_EXPORT std::int32_t GetConnectionInfo(qdcon::ConnectionInfo*) { return qdcon::kInvalidSocket; }
PORT_STATUS_EXPORT std::int32_t SetTimeStamp() { return qdcon::kOk; }
