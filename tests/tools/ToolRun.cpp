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

// Longer than any run takes; a tool that hangs dies of SIGALRM instead of stopping the suite.
constexpr unsigned kRunSeconds = 60;
// Written before a copy counts as under way.
constexpr long long kMidCopyBytes = 4 << 20;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes the process has written so far, or -1.
long long BytesWritten(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return -1;
}

std::vector<char*> Argv(const std::string& name, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

ToolResult RunTool(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                   const std::string& directory, long fileSizeLimit, long user) {
    // Captured output goes beside the work directory, out of the tool's sight.
    const std::string outPath = directory + ".stdout";
    const std::string errPath = directory + ".stderr";
    std::vector<char*> argv = Argv(name, args);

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
        if (user >= 0 && (::setgid(static_cast<gid_t>(user)) != 0 || ::setuid(static_cast<uid_t>(user)) != 0)) {
            _exit(127);
        }
        ::alarm(kRunSeconds);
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

bool KillMidCopy(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                 const std::string& directory, bool waitForProgress) {
    std::vector<char*> argv = Argv(name, args);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(out[1], 1) < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
        ::alarm(kRunSeconds);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    bool progress = !waitForProgress;
    bool killed = false;
    for (;;) {
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find('%') != std::string::npos) progress = true;
        if (progress && BytesWritten(pid) >= kMidCopyBytes) {
            killed = ::kill(pid, SIGKILL) == 0;
            break;
        }
        if (n == 0 || ::waitpid(pid, nullptr, WNOHANG) == pid) break; // it ended first
        ::usleep(200);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

ToolResult RunQdx(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit,
                  long user) {
    return RunTool(QDX_PROGRAM, "qdx", args, directory, fileSizeLimit, user);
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
