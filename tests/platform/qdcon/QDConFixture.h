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

class QDCon : public ::testing::Test {
protected:
    // If the library fails to load, the constructor returns early with lib unbound and no window.
    // ADD_FAILURE is non-fatal, so the test body still runs.
    QDCon() {
        plat_test::App();
        m_module = plat::LoadLibraryA("QDCon.dll");
        if (m_module == nullptr) {
            ADD_FAILURE() << "QDCon.so is not in the plug-in directory";
            return;
        }
        const char* missing = nullptr;
        EXPECT_TRUE(plat::BindExports(m_module, lib.Table(), &missing)) << "QDCon.so lacks " << missing;
        m_window = m_windows.Create();
    }
    ~QDCon() override {
        // Disconnect must come before FreeLibrary, because the entry point lives in the module's
        // code.
        if (lib.disconnect) lib.disconnect();
        if (m_module) plat::FreeLibrary(m_module);
    }

    std::int32_t ConnectTo(const CLoopbackServer& server, const char* password = "sesame",
                           std::int32_t bufferBytes = 65536, const char* name = "talk") {
        return lib.connect(m_window, "127.0.0.1", server.Port(), name, password, bufferBytes);
    }
    // The block stores 0x2E7164FD at offset 0 and 60000 at offset 8, both little-endian. 60000 is
    // 0xEA60, so bytes 8 to 11 read 60 EA 00 00.
    std::int32_t Header(const std::vector<std::uint8_t>& bytes = {1, 2, 3}) {
        qdcon::StreamHeaderBlock block{};
        qdcon::StoreLe32(block.bytes, 0x2E7164FD);
        qdcon::StoreLe32(block.bytes + 8, 60000);
        return lib.sendHeader(&block, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }
    qdcon::ConnectionInfo Info() {
        qdcon::ConnectionInfo record{};
        EXPECT_EQ(lib.getConnectionInfo(&record), 0);
        return record;
    }
    // Queued messages are dispatched first so the window's log holds them. Only the library's
    // notification message is kept, in log order.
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
    qdcon::EntryPoints lib;
};
