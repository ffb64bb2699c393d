// The connection library loaded by name as the encoder loads it, its entry points bound, with a window of the
// test's own that hears the library's notifications.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LoopbackServer.h"
#include "plat/message_queue.h"
#include "plat/module.h"
#include "qdcon/QDCon.h"
#include "test_app.h"

template <class Proc>
Proc Bind(plat::HMODULE module, const char* name) {
    const plat::FARPROC found = plat::GetProcAddress(module, name);
    Proc proc = nullptr;
    if (found) std::memcpy(&proc, &found, sizeof proc);
    return proc;
}

class QDCon : public ::testing::Test {
protected:
    QDCon() {
        plat_test::App();
        m_module = plat::LoadLibraryA("QDCon.dll");
        if (m_module == nullptr) {
            ADD_FAILURE() << "QDCon.so is not in the plug-in directory";
            return;
        }
        connect = Bind<qdcon::ConnectProc>(m_module, "Connect");
        sendHeader = Bind<qdcon::SendHeaderProc>(m_module, "SendHeader");
        send = Bind<qdcon::SendProc>(m_module, "Send");
        disconnect = Bind<qdcon::DisconnectProc>(m_module, "Disconnect");
        info = Bind<qdcon::GetConnectionInfoProc>(m_module, "GetConnectionInfo");
        EXPECT_NE(Bind<qdcon::SetTimeStampProc>(m_module, "SetTimeStamp"), nullptr);
        m_window = m_windows.Create();
    }
    ~QDCon() override {
        if (disconnect) disconnect();
        if (m_module) plat::FreeLibrary(m_module);
    }

    std::int32_t ConnectTo(const CLoopbackServer& server, const char* password = "sesame",
                           std::int32_t bufferBytes = 65536, const char* name = "talk") {
        return connect(m_window, "127.0.0.1", server.Port(), name, password, bufferBytes);
    }
    std::int32_t Header(const std::vector<std::uint8_t>& bytes = {1, 2, 3}) {
        qdcon::StreamHeaderBlock block{};
        qdcon::StoreLe32(block.bytes, 0x2E7164FD);
        qdcon::StoreLe32(block.bytes + 8, 60000);
        return sendHeader(&block, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    qdcon::ConnectionInfo Info() {
        qdcon::ConnectionInfo record{};
        EXPECT_EQ(info(&record), 0);
        return record;
    }
    std::vector<plat::WPARAM> Notifications() {
        plat_test::DispatchPending();
        std::vector<plat::WPARAM> out;
        for (const auto& l : m_windows.Traffic()) {
            if (l.message == qdcon::kNotifyMessage) out.push_back(l.wParam);
        }
        return out;
    }

    plat_test::LogWindows m_windows{"QdConTestWindow"};
    plat::HWND m_window = nullptr;
    plat::HMODULE m_module = nullptr;
    qdcon::ConnectProc connect = nullptr;
    qdcon::SendHeaderProc sendHeader = nullptr;
    qdcon::SendProc send = nullptr;
    qdcon::DisconnectProc disconnect = nullptr;
    qdcon::GetConnectionInfoProc info = nullptr;
};
