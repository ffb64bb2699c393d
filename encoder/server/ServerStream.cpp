/*
 * Sends coded audio to a streaming server in place of a file. The stream reads its outgoing-buffer
 * size from the settings and connects through CServerConnection at construction. Each Write passes
 * one coded block to the connection, then checks the connection's queue and status. A failure
 * reports its message, drops the connection and sets kReported, after which Write reports a
 * transmission error and Finish does nothing. IsSending and FormatBuffersInUse let the caller
 * watch the outgoing queue drain after the last block.
 */
#include "server/ServerStream.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "core/StringIds.h"
#include "engine/EngineView.h"
#include "engine/RunFrame.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"
#include "settings/Settings.h"

namespace {

constexpr int kDefaultBufferKilobytes = 64;

// Sending counts as healthy, like kOk.
bool Healthy(std::int32_t status) { return status == qdcon::kOk || status == qdcon::kSending; }

} // namespace

std::int32_t CServerStream::OutgoingBufferBytes(int kilobytes) {
    // Sizes from 2 to 1024 KB are kept and any other falls back to 64 KB, that is 65536 bytes.
    if (kilobytes < 2 || kilobytes > 1024) kilobytes = kDefaultBufferKilobytes;
    return kilobytes * 1024;
}

int CServerStream::BufferPercent(std::int64_t queued, std::int32_t bufferBytes) {
    if (queued <= 0 || bufferBytes <= 0) return 0;
    // In 64 bits: a queue of more than 21 megabytes times 100 passes 32 bits.
    const std::int64_t scaled = queued * 100;
    std::int64_t percent = scaled / bufferBytes;
    // Rounds half up: 1 byte queued in a 200-byte buffer gives 100 / 200 = 0 with remainder 100,
    // rounded to 1.
    if (2 * (scaled % bufferBytes) >= bufferBytes) ++percent;
    // Any queued byte shows at least 1%, and a queue larger than the buffer shows 100%.
    return static_cast<int>(std::clamp<std::int64_t>(percent, 1, 100));
}

CServerStream::CServerStream(const char* host, unsigned port, const char* streamName, const char* password,
                             CEngineView* owner, const char* libraryName)
        : CAudioFile("", owner, plat::FALSE), m_view(owner) {
    // Without settings the default buffer size is used.
    std::unique_ptr<CSettings> settings(CreateSettings());
    m_outgoingBufferBytes = OutgoingBufferBytes(
        settings ? settings->GetInt(Pref::NetOutBufferSize, kDefaultBufferKilobytes) : kDefaultBufferKilobytes);
    // A state already kReported at this point means no connection is attempted.
    if (m_state == kReported) return;
    Connect(host, port, streamName, password, libraryName);
}

void CServerStream::Connect(const char* host, unsigned port, const char* streamName, const char* password,
                            const char* libraryName) {
    // The codec is set before connecting, and Start later needs it.
    SetCodec(m_view->GetChosenCodec(), plat::TRUE);
    CRunFrame& frame = m_view->GetRunFrame();
    frame.SetStatusText(IDS_STATUS_CONNECTING);
    // A failed allocation gives a null connection, which is reported as lack of memory.
    m_connection = new (std::nothrow) CServerConnection(m_view->GetOwnerWindow(), host, port, streamName, password,
                                                        m_outgoingBufferBytes, libraryName);
    if (m_connection != nullptr && m_connection->IsConnected()) {
        frame.SetStatusText(IDS_STATUS_READY_TO_ENCODE);
        m_state = kCompressed;
        m_dataEnd = 0;
        return;
    }
    if (m_connection == nullptr) {
        Report(IDS_NO_MEMORY);
    } else {
        // The host is passed for the unknown-host message.
        ReportStatus(plat::FALSE, host ? host : "");
    }
    // A connection object that failed to connect still holds the library, and it is unloaded here.
    Disconnect();
    m_state = kReported;
    frame.SetStatusText(IDS_STATUS_READY_TO_ENCODE);
}

CServerStream::~CServerStream() {
    delete m_connection;
    m_connection = nullptr;
}

void CServerStream::ReportStatus(plat::BOOL reconnecting, const std::string& host) {
    // Taken before the library goes: the message of 1113 shows the status itself.
    const std::uint32_t id = m_connection->GetErrorMessageId(reconnecting);
    const std::int32_t status = m_connection->GetLastStatus();
    Disconnect();
    // The unknown-host message takes the host, and the generic error takes the status number.
    if (id == IDS_UNKNOWN_HOST) {
        Report(id, host);
    } else if (id == IDS_ENCODER_ERROR) {
        Report(id, status);
    } else if (id != 0) {
        Report(id);
    }
}

void CServerStream::FailSending(plat::BOOL reconnecting) {
    // Every sending failure ends the stream as reported, so no further block goes out.
    ReportStatus(reconnecting, "");
    m_state = kReported;
}

void CServerStream::DrawSignal(signed char* columns, unsigned count, CProgressPanel*, int, plat::BOOL) {
    // A server stream shows no signal: both values of each column are set to zero.
    if (columns != nullptr)
        std::fill(columns, columns + 2 * static_cast<std::size_t>(count), static_cast<signed char>(0));
}

void CServerStream::Start(plat::BOOL write) {
    // Any missing piece marks the stream as reported, so the later Write calls do not send.
    if (!write || m_view == nullptr || m_codec == nullptr || m_connection == nullptr) {
        m_state = kReported;
        return;
    }
    WriteHeader(plat::FALSE);
    m_blockIndex = 0;
}

void CServerStream::Finish(plat::BOOL) {
    if (m_connection == nullptr || m_state == kReported) return;
    // A server that vanished after the last block is noticed here, not taken for a finished stream; blocks
    // it has not yet taken would be cut off by the close.
    if (!IsSending() && m_connection != nullptr) Disconnect();
}

void CServerStream::Disconnect() {
    delete m_connection;
    m_connection = nullptr;
}

// Seek returns the count of bytes written and does not move; Read gives no data.
int CServerStream::Seek(int, int) { return m_position; }

int CServerStream::Read(void*, int) { return 0; }

int CServerStream::Write(const void* buffer, int bytes) {
    // The position counts each offered block, even one that fails to send.
    m_position += bytes;
    if (m_connection == nullptr || m_state == kReported) {
        Disconnect();
        Report(IDS_TRANSMISSION_ERROR);
        m_state = kReported;
        return 0;
    }
    // Both answers mean the block was taken: it is never sent again, as its samples have been coded.
    const std::int32_t s = m_connection->Send(buffer, bytes);
    if (s != qdcon::kOk && s != qdcon::kHeld) {
        FailSending(plat::TRUE);
        return 0;
    }
    qdcon::ConnectionInfo info{};
    // If the record cannot be read, the block still counts as sent and the queue size keeps its
    // previous value.
    if (m_connection->GetConnectionInfo(info) == qdcon::kOk) {
        m_queuedBytes = qdcon::InfoField(info, qdcon::kInfoQueuedOffset);
        const std::int32_t status = qdcon::InfoField(info, qdcon::kInfoStatusOffset);
        if (!Healthy(status)) {
            FailSending(plat::TRUE);
            return 0;
        }
    }
    return bytes;
}

plat::BOOL CServerStream::IsSending() {
    if (m_aborted || m_connection == nullptr || m_state == kReported) return plat::FALSE;
    qdcon::ConnectionInfo info{};
    if (m_connection->GetConnectionInfo(info) != qdcon::kOk) return plat::FALSE;
    m_queuedBytes = qdcon::InfoField(info, qdcon::kInfoQueuedOffset);
    const std::int32_t status = qdcon::InfoField(info, qdcon::kInfoStatusOffset);
    // A refusal or a lost connection while the last blocks drain ends the stream unfinished, with its message.
    if (!Healthy(status)) {
        FailSending(plat::TRUE);
        return plat::FALSE;
    }
    // The stream is still sending while the library holds queued bytes.
    return m_queuedBytes > 0 ? plat::TRUE : plat::FALSE;
}

void CServerStream::FormatBuffersInUse(std::string& text) {
    char buffer[16];
    // The percentage is right-aligned in 3 places, for example " 45%".
    std::snprintf(buffer, sizeof buffer, "%3d%%", BufferPercent(m_queuedBytes, m_outgoingBufferBytes));
    text = buffer;
}
