#include "ProcessRun.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// An unnamed file in the temporary directory, or -1. Files rather than pipes: the program may print as much
// as it likes without a reader, and a file size limit applies to what it prints as to what it writes.
int CaptureFile() {
    const char* dir = ::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/qdtest-out-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

std::string ReadAll(int fd) {
    std::string text;
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// What the child could not do before the program ran, sent to the parent over a close-on-exec pipe: a
// successful exec closes it unread.
struct StartFailure {
    char step[16];
    int error;
};

[[noreturn]] void FailStart(int pipe, const char* step) {
    StartFailure failure{};
    std::strncpy(failure.step, step, sizeof failure.step - 1);
    failure.error = errno;
    [[maybe_unused]] const ssize_t n = ::write(pipe, &failure, sizeof failure);
    _exit(127);
}

// Another user cannot run a program that lies in a checkout only its owner may enter (a home directory of
// mode 0700): that user runs a copy in a directory of its own, with the files it needs beside it, removed
// afterwards.
class ReachableCopy {
public:
    ReachableCopy(const std::string& program, const ProcessOptions& options) : m_path(program) {
        if (options.user < 0 || program.find('/') == std::string::npos) return;
        // Not $TMPDIR: that may be as private as the checkout.
        std::string dir = "/tmp/qdtest-program-XXXXXX";
        if (!::mkdtemp(dir.data()) || ::chmod(dir.c_str(), 0755) != 0) return;
        m_dir = dir;
        std::vector<std::string> files = options.besideProgram;
        files.insert(files.begin(), program);
        for (const std::string& file : files) {
            const std::string copy = dir + "/" + std::filesystem::path(file).filename().string();
            std::error_code error;
            std::filesystem::copy_file(file, copy, error);
            if (error || ::chmod(copy.c_str(), 0755) != 0) return;
        }
        m_path = dir + "/" + std::filesystem::path(program).filename().string();
        m_companions = !options.besideProgram.empty();
    }
    // In the child: the copy takes its libraries and plug-ins from beside it, and none of the owner's
    // private runtime directory.
    void UseCompanions() const {
        if (m_dir.empty()) return;
        ::unsetenv("XDG_RUNTIME_DIR");
        if (!m_companions) return;
        ::setenv("LD_LIBRARY_PATH", m_dir.c_str(), 1);
        ::setenv("QD_PLUGIN_DIR", m_dir.c_str(), 1);
    }
    ~ReachableCopy() { RemoveCopy(m_dir); }
    ReachableCopy(const ReachableCopy&) = delete;
    ReachableCopy& operator=(const ReachableCopy&) = delete;
    const std::string& Path() const { return m_path; }
    // The directory of the copy, which the caller then removes once the program has ended: its plug-ins are
    // loaded long after the start.
    std::string Keep() { return std::exchange(m_dir, std::string()); }
    static void RemoveCopy(const std::string& dir) {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }

private:
    std::string m_path;
    std::string m_dir;
    bool m_companions = false;
};

} // namespace

std::vector<char*> ArgvOf(const std::string& argv0, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                                     const ProcessOptions& options)
        : m_out(CaptureFile()), m_err(CaptureFile()) {
    const std::string& argv0 = options.argv0.empty() ? program : options.argv0;
    std::vector<char*> argv = ArgvOf(argv0, args);
    ReachableCopy runnable(program, options);
    int failures[2] = {-1, -1};
    if (m_out < 0 || m_err < 0 || ::pipe2(failures, O_CLOEXEC) != 0) {
        m_failure = "cannot run " + program + ": no output capture: " + std::strerror(errno) + "\n";
        return;
    }
    m_pid = ::fork();
    if (m_pid < 0) {
        m_failure = "cannot run " + program + ": fork: " + std::strerror(errno) + "\n";
        ::close(failures[0]);
        ::close(failures[1]);
        return;
    }
    if (m_pid == 0) {
        ::close(failures[0]);
        if (::dup2(m_out, 1) < 0 || ::dup2(m_err, 2) < 0) FailStart(failures[1], "dup2");
        if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) FailStart(failures[1], "chdir");
        // As a shell leaves it, whatever this process does with it: a program that does not ignore it dies at
        // the file-size limit.
        std::signal(SIGXFSZ, SIG_DFL);
        if (options.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const int number : options.ignoredSignals) std::signal(number, SIG_IGN);
        if (options.user >= 0 &&
            (::setgid(static_cast<gid_t>(options.user)) != 0 || ::setuid(static_cast<uid_t>(options.user)) != 0)) {
            FailStart(failures[1], "setuid");
        }
        runnable.UseCompanions();
        ::alarm(options.timeoutSeconds);
        ::execvp(runnable.Path().c_str(), argv.data());
        FailStart(failures[1], "exec");
    }
    // The pipe closes unread once the program runs (then its copy may go), or carries why it could not.
    ::close(failures[1]);
    StartFailure failure{};
    if (::read(failures[0], &failure, sizeof failure) == sizeof failure) {
        m_failure = "cannot run " + runnable.Path() + ": " + failure.step + ": " + std::strerror(failure.error) + "\n";
    }
    ::close(failures[0]);
    if (m_failure.empty()) m_copy = runnable.Keep();
}

BackgroundProcess::~BackgroundProcess() {
    if (m_pid > 0) Wait();
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
}

void BackgroundProcess::Signal(int number) const {
    if (m_pid > 0 && m_failure.empty()) ::kill(m_pid, number);
}

ProcessResult BackgroundProcess::Wait() {
    ProcessResult r;
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    m_pid = -1;
    ReachableCopy::RemoveCopy(std::exchange(m_copy, std::string()));
    r.out = ReadAll(m_out);
    r.err = ReadAll(m_err);
    if (!m_failure.empty()) {
        r.status = 127;
        r.err = m_failure;
    }
    return r;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    return BackgroundProcess(program, args, options).Wait();
}
