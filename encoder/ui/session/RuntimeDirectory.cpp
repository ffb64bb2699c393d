#include "ui/session/RuntimeDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Only a directory of our own that nobody else may enter will do: another user could have made the name first.
bool IsPrivateDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

} // namespace

std::string EnsureRuntimeDirectory() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    std::string dir = base + "/quendel-runtime-" + std::to_string(::geteuid());
    ::mkdir(dir.c_str(), 0700);
    if (!IsPrivateDirectory(dir)) {
        std::string fresh = base + "/quendel-runtime-XXXXXX";
        if (!::mkdtemp(fresh.data())) return {};
        dir = fresh;
    }
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}
