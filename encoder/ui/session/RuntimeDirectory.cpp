/*
 * Keeps a non-empty XDG_RUNTIME_DIR; otherwise makes a per-user private directory under an
 * absolute TMPDIR or /tmp and exports it before Qt reads it.
 */
#include "ui/session/RuntimeDirectory.h"

#include <unistd.h>

#include <cstdlib>

#include "qdbase/PrivateDirectory.h"

std::string EnsureRuntimeDirectory() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    const std::string dir = qdbase::EnsurePrivateDirectory(base, "quendel-runtime-" + std::to_string(::geteuid()));
    if (dir.empty()) return {};
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}
