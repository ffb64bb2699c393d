// The server connection library's interface, declared once for the library (QDCon.so) and for the encoder
// that binds it by name: the six entry points, their status codes, the two records passed across, and the
// notification the library posts to the window it was given. Both records cross as bytes in a documented
// order, written and read field by field: no compiler's struct layout is part of the interface.
#pragma once

#include <array>
#include <cstdint>

#include "plat/exports.h"
#include "plat/types.h"

namespace qdcon {

// Results of the entry points. 0 succeeds; so does Send's kHeld. No result asks for data to be sent again: Send
// takes the data, waits within its time for a server that cannot take more, or fails the stream.
enum Status : std::int32_t {
    kOk = 0,
    kHeld = 2,            // Send: taken, and held in the queue while the server has asked for a pause
    kMissing = 10,        // the library or one of its entry points (reported by the binding, never here)
    kInvalidSocket = 18,  // no socket, or a call without a connection
    kConnectFailed = 19,  // the server refused or closed the connection while it was made
    kConnectionLost = 20, // the connection broke after the login
    kLoginRefused = 21,   // the server did not accept the password's answer
    kUnknownHost = 22,    // the host name does not resolve
    kBadStreamName = 23,  // empty, too long, or refused by the server
    kSendFailed = 24,     // the socket would not take the data
    kProtocolError = 25,  // the server sent something this protocol does not allow
    kNotResponding = 28,  // no answer in time
    kSending = 32,        // connection information: healthy, data the server has not yet taken
};

// The header block SendHeader takes first: 18 bytes, little-endian fields at these offsets.
struct StreamHeaderBlock {
    std::uint8_t bytes[18];
};
inline constexpr std::size_t kHeaderMagicOffset = 0;          // 32 bits: the compressed-file magic
inline constexpr std::size_t kHeaderBytesPerMinuteOffset = 8; // 32 bits
inline constexpr std::size_t kHeaderUnitBytesOffset = 12;     // 32 bits
// Offsets 4, 6 and 16 hold zero words.

// The record GetConnectionInfo fills: 12 bytes, little-endian signed 32-bit fields.
struct ConnectionInfo {
    std::uint8_t bytes[12];
};
inline constexpr std::size_t kInfoStatusOffset = 0; // 0 or kSending (data not yet taken): healthy
inline constexpr std::size_t kInfoSentOffset = 4;   // bytes handed to the socket since the login
inline constexpr std::size_t kInfoQueuedOffset = 8; // bytes of data the server has not yet taken

inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline std::int32_t InfoField(const ConnectionInfo& info, std::size_t offset) {
    return static_cast<std::int32_t>(LoadLe32(info.bytes + offset));
}

// Posted to the window given to Connect; wParam says what happened, lParam carries a status. Busy and ready
// come in turn and never pile up: while one waits in the queue, a later flip changes only what it tells.
inline constexpr plat::UINT kNotifyMessage = 0x0400 + 0x0251; // WM_USER + 0x251
enum Notification : plat::WPARAM {
    kNotifyConnected = 1,
    kNotifyBusy = 2,         // the server asks for a pause
    kNotifyReady = 3,        // the server takes data again
    kNotifyQueueEmpty = 4,   // everything queued has gone to the socket
    kNotifyLost = 5,         // the connection ended; lParam: the status
    kNotifyDisconnected = 6, // Disconnect closed it
};

using ConnectProc = std::int32_t (*)(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                                     const char* password, std::int32_t bufferBytes);
using SendHeaderProc = std::int32_t (*)(const StreamHeaderBlock* block, const void* header, std::int32_t length);
using SendProc = std::int32_t (*)(const void* data, std::int32_t length);
using DisconnectProc = std::int32_t (*)();
using GetConnectionInfoProc = std::int32_t (*)(ConnectionInfo* info);
using SetTimeStampProc = std::int32_t (*)();

// The six entry points of a loaded library. Every one is required, also SetTimeStamp, which the encoder
// never calls: a library that lacks one is not this interface.
struct EntryPoints {
    ConnectProc connect = nullptr;
    SendHeaderProc sendHeader = nullptr;
    SendProc send = nullptr;
    DisconnectProc disconnect = nullptr;
    GetConnectionInfoProc getConnectionInfo = nullptr;
    SetTimeStampProc setTimeStamp = nullptr;

    // The table to bind them by name (plat::BindExports).
    std::array<plat::Export, 6> Table() {
        return {plat::ExportSlot("Connect", connect),
                plat::ExportSlot("SendHeader", sendHeader),
                plat::ExportSlot("Send", send),
                plat::ExportSlot("Disconnect", disconnect),
                plat::ExportSlot("GetConnectionInfo", getConnectionInfo),
                plat::ExportSlot("SetTimeStamp", setTimeStamp)};
    }
};

} // namespace qdcon
