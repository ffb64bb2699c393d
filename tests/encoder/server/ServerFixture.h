// Server runs through the engine host: the view's server stream is a real CServerStream on the loopback
// server, with the preferences in a directory of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "LoopbackServer.h"
#include "ScopedEnv.h"
#include "server/ServerStream.h"

class ServerTest : public EngineTest {
protected:
    ServerTest() : m_config("XDG_CONFIG_HOME", m_dir.File("config")) {}

    // The run's source and the server to stream to; the stream is made when the run starts.
    void UseServer(const CLoopbackServer& server, const std::string& source, std::string password = "sesame") {
        m_view->settings = {plat::TRUE, plat::FALSE, source, "", "127.0.0.1", server.Port(), "talk", ""};
        m_view->openServer = [this, password] {
            const CRunSettings& s = m_view->settings;
            auto* stream =
                new CServerStream(s.host.c_str(), s.port, s.streamName.c_str(), password.c_str(), m_view.get());
            m_view->destination.reset(stream);
            return stream->GetState() == CAudioFile::kReported ? plat::FALSE : plat::TRUE;
        };
    }
    bool Shown(std::uint32_t status) const {
        const auto& t = m_frame.statusTexts;
        return std::find(t.begin(), t.end(), status) != t.end();
    }

    ScopedEnv m_config;
};
