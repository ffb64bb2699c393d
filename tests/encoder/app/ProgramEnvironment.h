// What the encoder program run as a process finds around it: a configuration directory and a runtime
// directory of its own (without one Qt writes a warning to standard error) and the fake audio device.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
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

// The new file a run in directory is writing under its temporary name beside its destination; empty when none.
inline std::string NewFileIn(const std::string& directory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        if (entry.path().filename().string().starts_with("tmpenc")) return entry.path().string();
    }
    return {};
}

// That new file once it holds more than bytes; empty when none does within three minutes (a sanitizer build
// on a crowded machine codes at little more than real time).
inline std::string WaitForNewFileIn(const std::string& directory, std::uintmax_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(180)) {
        const std::string found = NewFileIn(directory);
        std::error_code error;
        if (!found.empty() && std::filesystem::file_size(found, error) > bytes) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}
