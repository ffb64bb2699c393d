#include "ui/session/RuntimeDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Only a directory of our own that nobody else may enter will do: another user could have made the name first.
bool IsPrivateDirectory(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

// One that an earlier run made when the usual name was taken: a directory of ours that nobody else may enter,
// whoever made the name.
std::string EarlierPrivateDirectory(const std::string& base, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsPrivateDirectory(base + "/" + name)) return base + "/" + name;
    }
    return {};
}

} // namespace

std::string EnsureRuntimeDirectory() {
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    const std::string prefix = "quendel-runtime-" + std::to_string(::geteuid());
    std::string dir = base + "/" + prefix;
    ::mkdir(dir.c_str(), 0700);
    if (!IsPrivateDirectory(dir)) {
        // Taken by someone else: the one made instead by an earlier run, so that runs do not leave one each.
        dir = EarlierPrivateDirectory(base, prefix + "-");
        if (dir.empty()) {
            std::string fresh = base + "/" + prefix + "-XXXXXX";
            if (!::mkdtemp(fresh.data())) return {};
            dir = fresh;
        }
    }
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}
