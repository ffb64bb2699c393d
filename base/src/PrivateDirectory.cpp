/*
 * Finds or makes a runner-owned 0700 directory under a shared folder: first the plain name, then
 * an earlier prefix- sibling that passes IsPrivateDirectory, and only then a new one from mkdtemp.
 */
#include "qdbase/PrivateDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qdbase {
namespace {

// One that an earlier call made when the usual name was taken: a directory of ours that nobody else may
// enter, whoever made the name.
std::string EarlierPrivateDirectory(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    // An iteration error ends the listing; the names gathered so far are still tried.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // Sorted so that every call picks the same earlier directory among several.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (IsPrivateDirectory(folder + "/" + name)) return folder + "/" + name;
    }
    return {};
}

} // namespace

bool IsPrivateDirectory(const std::string& path) {
    // lstat, so a link to a directory fails; the permission bits must be exactly 0700, so 0750
    // fails.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0777) == 0700;
}

std::string EnsurePrivateDirectory(const std::string& folder, const std::string& prefix) {
    std::string dir = folder + "/" + prefix;
    ::mkdir(dir.c_str(), 0700);
    if (IsPrivateDirectory(dir)) return dir;
    dir = EarlierPrivateDirectory(folder, prefix + "-");
    if (!dir.empty()) return dir;
    std::string fresh = folder + "/" + prefix + "-XXXXXX";
    if (!::mkdtemp(fresh.data())) return {};
    return fresh;
}

} // namespace qdbase
