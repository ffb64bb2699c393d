#include "plat/plugin_directory.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace plat {
namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

std::string ProgramDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string PluginDirectory() {
    // A relative directory would name whatever the current directory holds.
    if (const char* env = std::getenv("QD_PLUGIN_DIR"); env && env[0] == '/') return env;
    const std::string program = RealPath(ProgramDirectory());
    const std::string build = RealPath(QD_BUILD_DIR);
    if (!program.empty() && (program == build || program.rfind(build + "/", 0) == 0)) return QD_BUILD_BIN_DIR;
    // Installed: the plug-ins lie at a fixed place relative to the programs, wherever the tree was installed.
    const std::string installed = QD_PLUGIN_DIR_FROM_PROGRAM;
    if (installed.front() == '/') return installed;
    return RealPath(program + "/" + installed);
}

} // namespace plat
