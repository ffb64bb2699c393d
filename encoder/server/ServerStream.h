// The destination of a run that streams to a server: an audio file whose header (built in memory with the
// file library) and coded blocks go to the server connection library. Connected in the constructor; Start
// sends the header, Write sends each block once (the library takes it or fails), Finish disconnects once the
// server has every block, and a connection still sending stays for the run's drain until the object goes.
// Failures are reported here, disconnect at once and leave state 7, which ends the run.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ServerDestination.h"
#include "server/ServerConnection.h"
#include "sources/AudioFile.h"

class CEngineView;

class CServerStream : public CAudioFile, public CServerDestination {
public:
    // owner: the encoding view. The password goes to the connection library and is kept nowhere.
    CServerStream(const char* host, unsigned port, const char* streamName, const char* password, CEngineView* owner,
                  const char* libraryName = CServerConnection::kLibraryName);
    ~CServerStream() override;

    void DrawSignal(signed char* columns, unsigned count, CProgressPanel* panel, int first, plat::BOOL reopen) override;
    void Start(plat::BOOL write) override;
    // The end of the run: the connection is closed (disconnected, library unloaded), reported first when it
    // has failed meanwhile. One whose server has not yet taken every block stays for the run's drain, which
    // waits for it as long as the user lets it, and goes with the object.
    void Finish(plat::BOOL write) override;
    // Builds and sends the stream header, once per run.
    void WriteHeader(plat::BOOL final) override;
    // The bytes handed to Write since the header.
    int Seek(int offset, int origin) override;
    int Read(void* buffer, int bytes) override;
    int Write(const void* buffer, int bytes) override;

    // CServerDestination
    // Healthy, with data the server has not yet taken.
    plat::BOOL IsSending() override;
    // Never: every block given to Write has been taken, or has ended the stream.
    plat::BOOL IsBusy() const { return plat::FALSE; }
    void Abort() override { m_aborted = plat::TRUE; }
    void FormatBuffersInUse(std::string& text) override;

    std::int32_t GetOutgoingBufferBytes() const { return m_outgoingBufferBytes; }
    std::int32_t GetQueuedBytes() const { return m_queuedBytes; }

    // NetOutBufferSize (kilobytes) as bytes: outside 2 to 1024 it counts as 64.
    static std::int32_t OutgoingBufferBytes(int kilobytes);
    // The share of the buffer that queued bytes fill, in percent, rounded half up; at least 1 while anything is
    // queued, at most 100.
    static int BufferPercent(std::int64_t queued, std::int32_t bufferBytes);
    // The 18-byte block that precedes the header, field by field.
    static qdcon::StreamHeaderBlock MakeHeaderBlock(std::uint32_t bytesPerMinute, std::uint16_t unitBytes);

private:
    void Connect(const char* host, unsigned port, const char* streamName, const char* password,
                 const char* libraryName);
    // The message of the connection's status: 1092 names host, 1113 the status.
    void ReportStatus(plat::BOOL reconnecting, const std::string& host);
    // Reported failure of a send: disconnected, state 7.
    void FailSending(plat::BOOL reconnecting);
    void Disconnect();
    bool SendStreamHeader();

    CEngineView* m_view = nullptr;
    CServerConnection* m_connection = nullptr;
    plat::BOOL m_aborted = plat::FALSE;
    std::int32_t m_queuedBytes = 0;
    std::int32_t m_outgoingBufferBytes = 0;
};
