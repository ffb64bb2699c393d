// What the encoder program run as a process finds around it: a configuration directory and a runtime
// directory of its own (without one Qt writes a warning to standard error) and the fake audio device.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"

struct ProgramEnvironment {
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.Path()};
    TempDir runtime;
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedEnv audio{"QD_AUDIO", "fake"};
};

// The program's shared libraries and plug-ins in the build tree, for a copy that another user runs.
inline std::vector<std::string> ProgramLibraries() {
    const std::string bin = std::filesystem::path(QD_ENCODER_PROGRAM).parent_path().string();
    std::vector<std::string> files;
    for (const char* name : {"libqdplatform.so", "qd3214_4.so", "WSOCK32.so", "micgrab.so", "QDCon.so"}) {
        files.push_back(bin + "/" + name);
    }
    return files;
}
