/*
 * Runs the built tools as child processes for the tests. RunTool fills ProcessOptions with
 * argv[0], working directory, file-size limit, user and a timeout and hands them to RunProcess,
 * and the three tool wrappers only bind a program path and name. KillMidCopy and ActMidCopy poll
 * the child's written-byte count in /proc/<pid>/io until it reaches kMidCopyBytes (4 << 20, 4
 * MiB), then kill the child, or stop it, run the callback and let it go on. The remaining helpers
 * lay out a table row's files and check a run's status, output, files and listing against that
 * row.
 */
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace {

// Longer than any run takes; a tool that hangs dies of SIGALRM instead of stopping the suite.
constexpr unsigned kRunSeconds = 60;
// Written before a copy counts as under way.
constexpr long long kMidCopyBytes = 4 << 20;

// Bytes the process has written so far, or -1.
long long BytesWritten(pid_t pid) {
    // The wchar line of this Linux file counts bytes the process passed to write calls, whether or
    // not they reached disk.
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    // Also when the file cannot be opened, as for a process that has ended or a system without
    // /proc.
    return -1;
}

} // namespace

ToolResult RunTool(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                   const std::string& directory, long fileSizeLimit, long user) {
    ProcessOptions options;
    options.argv0 = name;
    options.directory = directory;
    options.fileSizeLimit = fileSizeLimit;
    options.user = user;
    options.timeoutSeconds = kRunSeconds;
    return RunProcess(program, args, options);
}

bool KillMidCopy(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                 const std::string& directory, bool waitForProgress) {
    std::vector<char*> argv = ArgvOf(name, args);
    int out[2];
    // Close-on-exec does not carry over to the copy dup2 makes on fd 1, so the child keeps stdout
    // through exec while both pipe ends close.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Failing to redirect or change directory ends the child with 127 before exec, as a failed
        // exec does.
        if (::dup2(out[1], 1) < 0 || ::chdir(directory.c_str()) != 0) _exit(127);
        ::alarm(kRunSeconds);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    // Without waitForProgress only the byte count decides when to kill.
    bool progress = !waitForProgress;
    bool killed = false;
    for (;;) {
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Any '%' in what the child printed counts as its progress line having appeared.
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find('%') != std::string::npos) progress = true;
        if (progress && BytesWritten(pid) >= kMidCopyBytes) {
            killed = ::kill(pid, SIGKILL) == 0;
            break;
        }
        // n == 0 is end of the pipe; a read that fails with no data waiting (the pipe is
        // non-blocking) just goes round again.
        if (n == 0 || ::waitpid(pid, nullptr, WNOHANG) == pid) break; // it ended first
        ::usleep(200);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    // True only when the kill was sent and the child died of that signal, not when it exited or
    // was already reaped by the WNOHANG wait.
    return killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

ToolResult ActMidCopy(const std::string& program, const std::string& name, const std::vector<std::string>& args,
                      const std::string& directory, const std::function<void()>& act, bool& stopped) {
    ProcessOptions options;
    options.argv0 = name;
    options.directory = directory;
    options.timeoutSeconds = kRunSeconds;
    BackgroundProcess process(program, args, options);
    stopped = false;
    const pid_t pid = process.Pid();
    // A pid of 0 or less means the process did not start, and the loop is skipped.
    while (pid > 0 && !stopped) {
        if (BytesWritten(pid) >= kMidCopyBytes) {
            stopped = ::kill(pid, SIGSTOP) == 0;
            break;
        }
        // A process that has ended is a zombie until it is waited for: its io is gone.
        if (BytesWritten(pid) < 0) break;
        ::usleep(200);
    }
    if (stopped) {
        // The child is stopped while act runs, so it sees the change only after SIGCONT.
        act();
        ::kill(pid, SIGCONT);
    }
    // The result comes back the same way whether or not the child was stopped.
    return process.Wait();
}

ToolResult RunQdx(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit, long user) {
    return RunTool(QDX_PROGRAM, "qdx", args, directory, fileSizeLimit, user);
}

ToolResult RunQdpaste(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunTool(QDPASTE_PROGRAM, "qdpaste", args, directory, fileSizeLimit);
}

ToolResult RunQdcut(const std::string& directory, const std::vector<std::string>& args, long fileSizeLimit) {
    return RunTool(QDCUT_PROGRAM, "qdcut", args, directory, fileSizeLimit);
}

void WriteSparseClip(const TempDir& dir, const std::string& name, V3Clip clip, std::uint32_t dataBytes) {
    // The header claims dataBytes while no data is built, so the file holds only the header at
    // first.
    clip.dataLength = dataBytes;
    clip.data.clear();
    const std::string path = dir.Write(name, Build(clip));
    // Growing the file by dataBytes leaves a hole read as zeros; a header of H bytes gives a file
    // of H + dataBytes.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + dataBytes);
}

void WriteFiles(const TempDir& dir, const Files& files) {
    for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

void ExpectOutcome(const TempDir& dir, const ToolCase& c, const ToolResult& r) {
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Only the files the row lists in after are compared, while names must match the directory's
    // whole listing.
    for (const auto& [name, bytes] : c.after) EXPECT_EQ(dir.Read(name), bytes) << name;
    EXPECT_EQ(dir.List(), c.names);
}
