// The binding of the server connection library: loaded by name for one connection, its six functions
// bound, the connection made at construction and closed (library unloaded) at destruction. Every call keeps
// the library's status as the last status.
#pragma once

#include <cstdint>

#include "plat/types.h"
#include "qdcon/QDCon.h"

class CServerConnection {
public:
    static constexpr const char* kLibraryName = "QDCon.dll";

    // libraryName: the library to load; the program always uses its plain name.
    CServerConnection(plat::HWND window, const char* host, std::uint32_t port, const char* streamName,
                      const char* password, std::int32_t bufferBytes, const char* libraryName = kLibraryName);
    ~CServerConnection();
    CServerConnection(const CServerConnection&) = delete;
    CServerConnection& operator=(const CServerConnection&) = delete;

    std::int32_t SendHeader(const qdcon::StreamHeaderBlock& block, const void* data, std::int32_t length);
    std::int32_t Send(const void* data, std::int32_t length);
    std::int32_t GetConnectionInfo(qdcon::ConnectionInfo& info);
    std::int32_t SetTimeStamp();
    // The message for the last status (0: none); a last status of 0 is first replaced by the connection's own.
    std::uint32_t GetErrorMessageId(plat::BOOL reconnecting);
    plat::BOOL IsConnected() const { return m_connected; }
    std::int32_t GetLastStatus() const { return m_lastStatus; }

private:
    bool Bind();

    plat::HMODULE m_module = nullptr;
    qdcon::EntryPoints m_entry;
    plat::BOOL m_connected = plat::FALSE;
    std::int32_t m_lastStatus = 0;
};

// The message of a library status (0: none).
std::uint32_t ServerStatusMessageId(std::int32_t status, plat::BOOL reconnecting);
