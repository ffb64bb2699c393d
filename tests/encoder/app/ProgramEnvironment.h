// What the encoder program run as a process finds around it: a configuration directory and a runtime
// directory of its own (without one Qt writes a warning to standard error) and the fake audio device.
#pragma once

#include "ScopedEnv.h"
#include "TempDir.h"

struct ProgramEnvironment {
    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.Path()};
    TempDir runtime;
    ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    ScopedEnv audio{"QD_AUDIO", "fake"};
};
