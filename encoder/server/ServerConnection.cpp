/*
 * Wraps one connection made through a connection library loaded at run time. The constructor loads
 * the library by name, binds its entry points and connects. Each forwarding method stores the
 * library's answer as the last status, and the destructor disconnects and unloads the library.
 * ServerStatusMessageId turns a status into a string resource id.
 */
#include "server/ServerConnection.h"

#include "core/StringIds.h"
#include "plat/module.h"

CServerConnection::CServerConnection(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                                     const char* password, std::int32_t bufferBytes, const char* libraryName) {
    m_module = plat::LoadLibraryA(libraryName);
    // A missing library or missing exports leave the object unconnected with status kMissing, and
    // no connect call is made.
    if (m_module == nullptr || !Bind()) {
        m_lastStatus = qdcon::kMissing;
        return;
    }
    m_lastStatus = m_entry.connect(window, host, port, streamName, password, bufferBytes);
    m_connected = m_lastStatus == qdcon::kOk ? plat::TRUE : plat::FALSE;
}

bool CServerConnection::Bind() { return plat::BindExports(m_module, m_entry.Table()); }

CServerConnection::~CServerConnection() {
    if (m_module == nullptr) return;
    // Disconnect is called only when it was bound; the loaded module is freed in any case.
    if (m_entry.disconnect != nullptr) m_entry.disconnect();
    plat::FreeLibrary(m_module);
}

std::int32_t CServerConnection::SendHeader(const qdcon::StreamHeaderBlock& block, const void* data,
                                           std::int32_t length) {
    // An unbound entry answers kMissing without a call; the other forwarders work the same way.
    m_lastStatus = m_entry.sendHeader ? m_entry.sendHeader(&block, data, length) : qdcon::kMissing;
    return m_lastStatus;
}

std::int32_t CServerConnection::Send(const void* data, std::int32_t length) {
    m_lastStatus = m_entry.send ? m_entry.send(data, length) : qdcon::kMissing;
    return m_lastStatus;
}

std::int32_t CServerConnection::GetConnectionInfo(qdcon::ConnectionInfo& info) {
    m_lastStatus = m_entry.getConnectionInfo ? m_entry.getConnectionInfo(&info) : qdcon::kMissing;
    return m_lastStatus;
}

std::int32_t CServerConnection::SetTimeStamp() {
    m_lastStatus = m_entry.setTimeStamp ? m_entry.setTimeStamp() : qdcon::kMissing;
    return m_lastStatus;
}

std::uint32_t CServerConnection::GetErrorMessageId(plat::BOOL reconnecting) {
    // A zero last status is replaced by the status field of the connection record, or stays 0 when
    // the record cannot be read.
    if (m_lastStatus == 0) {
        qdcon::ConnectionInfo info{};
        // The call's own status is replaced by the record's, or stays 0 when there is no record.
        m_lastStatus = GetConnectionInfo(info) == 0 ? qdcon::InfoField(info, qdcon::kInfoStatusOffset) : 0;
    }
    return ServerStatusMessageId(m_lastStatus, reconnecting);
}

std::uint32_t ServerStatusMessageId(std::int32_t status, plat::BOOL reconnecting) {
    // Several statuses share one message; connection failures use the reconnect wording while
    // reconnecting; status 1 gives no message, and any unlisted status gives the generic encoder
    // error.
    switch (status) {
    case 1:
        return 0;
    case 10:
        return IDS_NO_SERVER_LIBRARY;
    case 18:
        return IDS_INVALID_SOCKET;
    case 19:
    case 20:
    case 21:
        return reconnecting ? IDS_RECONNECT_ERROR : IDS_SERVER_CONNECT_ERROR;
    case 22:
        return IDS_UNKNOWN_HOST;
    case 23:
        return IDS_INVALID_STREAM_NAME;
    case 24:
    case 25:
        return IDS_TRANSMISSION_ERROR;
    case 28:
        return IDS_SERVER_NOT_RESPONDING;
    case 55:
        return IDS_NO_SOCKETS_LIBRARY;
    default:
        return IDS_ENCODER_ERROR;
    }
}
