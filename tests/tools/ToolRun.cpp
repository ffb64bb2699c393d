#include "ToolRun.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

ToolResult RunTool(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                   const std::string& directory, long fileSizeLimit) {
    // Captured output goes beside the work directory, out of the tool's sight.
    const std::string outPath = directory + ".stdout";
    const std::string errPath = directory + ".stderr";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
        ::close(out);
        ::close(err);
        if (fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit then fails instead
            const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    ToolResult r;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

ToolResult RunQdx(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunTool(QDX_PROGRAM, "qdx", args, directory, fileSizeLimit);
}

ToolResult RunQdpaste(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunTool(QDPASTE_PROGRAM, "qdpaste", args, directory, fileSizeLimit);
}

ToolResult RunQdcut(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunTool(QDCUT_PROGRAM, "qdcut", args, directory, fileSizeLimit);
}

void WriteFiles(const TempDir& dir, const Files& files) {
    for (const auto& [name, bytes] : files) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        dir.Write(name, bytes);
    }
}

void ExpectOutcome(const TempDir& dir, const ToolCase& c, const ToolResult& r) {
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, bytes] : c.after) EXPECT_EQ(dir.Read(name), bytes) << name;
    EXPECT_EQ(dir.List(), c.names);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qdtools.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TempDir::Read(const std::string& name) const {
    const std::string s = Slurp(*this / name);
    return Bytes(s.begin(), s.end());
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_path)) {
        names.push_back(std::filesystem::relative(e.path(), m_path).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
