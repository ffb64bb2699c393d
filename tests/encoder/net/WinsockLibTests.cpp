/*
 * Tests the loader that binds the sockets library from the plug-in directory: NetworkStartup makes
 * one process-wide binding in g_pWinsockLib and NetworkShutdown deletes it. The stub libraries
 * append each call they receive to the file named by QD_WSOCK_LOG, which Calls reads back to see
 * whether WSAStartup and WSACleanup ran. Loaded asks the dynamic loader whether a library is
 * mapped without loading it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "net/WinsockLib.h"

namespace {

class WinsockLibTest : public ::testing::Test {
protected:
    void TearDown() override { NetworkShutdown(0); }
    std::string Calls() {
        std::ifstream in(logFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Loaded(const std::string& dir) {
        // RTLD_NOLOAD returns a handle only for a library already loaded, and that handle adds a
        // reference, which dlclose gives back.
        void* h = dlopen((dir + "/WSOCK32.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    }

    TempDir temp;
    // Members are built in declaration order, so the temporary directory exists before the log
    // path and its variable are set.
    std::string logFile = temp.File("calls.log");
    ScopedEnv log{"QD_WSOCK_LOG", logFile};
};

TEST_F(WinsockLibTest, WithoutTheLibraryNothingIsLoaded) {
    ScopedEnv dir("QD_PLUGIN_DIR", temp.Path());
    // An empty directory still gives a binding and a result of 0, just with nothing loaded; a
    // second shutdown is harmless.
    EXPECT_EQ(NetworkStartup(0), 0);
    ASSERT_NE(g_pWinsockLib, nullptr);
    EXPECT_EQ(g_pWinsockLib->m_module, nullptr);
    EXPECT_FALSE(g_pWinsockLib->m_started);
    EXPECT_EQ(g_pWinsockLib->fn_WSAStartup, nullptr);
    EXPECT_EQ(NetworkShutdown(0), 0);
    EXPECT_EQ(g_pWinsockLib, nullptr);
    EXPECT_EQ(NetworkShutdown(0), 0);
}

TEST_F(WinsockLibTest, StartsOnlyAWholeLibraryOfVersionOnePointOne) {
    struct Case {
        const char* dir;
        bool started;
        bool loaded;
        std::string afterStartup;
        std::string afterShutdown;
    };
    const Case cases[] = {
        {"logged", true, true, "WSAStartup\n", "WSAStartup\nWSACleanup\n"},
        // Another version gets one clean-up at once and stays loaded until shutdown, which cleans up no more.
        {"v20", false, true, "WSAStartup\nWSACleanup\n", "WSAStartup\nWSACleanup\n"},
        // A missing entry point: unloaded at once, never started.
        {"nofdisset", false, false, "", ""},
    };
    for (const Case& c : cases) {
        // Emptied per case, so Calls shows only this case's library calls.
        std::remove(logFile.c_str());
        const std::string dir = std::string(QD_WSOCK_VARIANTS) + "/" + c.dir;
        ScopedEnv plugins("QD_PLUGIN_DIR", dir);
        EXPECT_EQ(NetworkStartup(0), 0);
        ASSERT_NE(g_pWinsockLib, nullptr);
        EXPECT_EQ(g_pWinsockLib->m_started != 0, c.started) << c.dir;
        EXPECT_EQ(g_pWinsockLib->m_module != nullptr, c.loaded) << c.dir;
        EXPECT_EQ(Loaded(dir), c.loaded) << c.dir;
        EXPECT_EQ(Calls(), c.afterStartup) << c.dir;
        EXPECT_EQ(NetworkShutdown(0), 0);
        EXPECT_EQ(Calls(), c.afterShutdown) << c.dir;
        EXPECT_FALSE(Loaded(dir)) << c.dir;
    }
}

TEST_F(WinsockLibTest, OneBindingPerProcessAndReloadOnlyWhenNotStarted) {
    ScopedEnv plugins("QD_PLUGIN_DIR", std::string(QD_WSOCK_VARIANTS) + "/logged");
    EXPECT_EQ(NetworkStartup(0), 0);
    CWinsockLib* first = g_pWinsockLib;
    EXPECT_EQ(NetworkStartup(0), 0);
    EXPECT_EQ(g_pWinsockLib, first);
    EXPECT_TRUE(g_pWinsockLib->Load()); // started: nothing happens
    EXPECT_EQ(Calls(), "WSAStartup\n");
    NetworkShutdown(0);

    ScopedEnv other("QD_PLUGIN_DIR", std::string(QD_WSOCK_VARIANTS) + "/v20");
    std::remove(logFile.c_str());
    NetworkStartup(0);
    // v20 loads without starting, so Load unloads and loads it again, adding a second startup and
    // clean-up to the log.
    EXPECT_FALSE(g_pWinsockLib->Load()); // loaded but not started: unloaded and loaded again
    EXPECT_EQ(Calls(), "WSAStartup\nWSACleanup\nWSAStartup\nWSACleanup\n");
}

} // namespace
