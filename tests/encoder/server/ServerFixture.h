// Server runs through the engine host: the view's server stream is a real CServerStream on the loopback
// server, with the preferences in a directory of the test's own. On the engine host alone, or with live
// input recorded from the fake wave device.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "LiveFixture.h"
#include "LoopbackServer.h"
#include "ScopedEnv.h"
#include "server/ServerStream.h"

template <class Host>
class ServerTestOn : public Host {
protected:
    ServerTestOn() : m_config("XDG_CONFIG_HOME", this->m_dir.File("config")) {}

    // The run's source (empty: live input) and the server to stream to; the stream is made when the run
    // starts, through library (the program's own unless a test gives another).
    void UseServer(const CLoopbackServer& server, const std::string& source, std::string password = "sesame",
                   std::string library = CServerConnection::kLibraryName) {
        FakeEngineView& view = *this->m_view;
        view.settings = {source.empty() ? plat::FALSE : plat::TRUE,
                         plat::FALSE,
                         source,
                         "",
                         "127.0.0.1",
                         server.Port(),
                         "talk",
                         source.empty() ? "8000" : ""};
        view.openServer = [&view, password, library] {
            const CRunSettings& s = view.settings;
            auto* stream = new CServerStream(s.host.c_str(), s.port, s.streamName.c_str(), password.c_str(), &view,
                                             library.c_str());
            view.destination.reset(stream);
            return stream->GetState() == CAudioFile::kReported ? plat::FALSE : plat::TRUE;
        };
    }
    bool Shown(std::uint32_t status) const {
        const auto& t = this->m_frame.statusTexts;
        return std::find(t.begin(), t.end(), status) != t.end();
    }

    ScopedEnv m_config;
};

using ServerTest = ServerTestOn<EngineTest>;
using LiveServerTest = ServerTestOn<LiveTest>;
