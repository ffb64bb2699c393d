#include "ProcessRun.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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
    m_pid = m_out >= 0 && m_err >= 0 ? ::fork() : -1;
    if (m_pid != 0) return;
    if (::dup2(m_out, 1) < 0 || ::dup2(m_err, 2) < 0) _exit(127);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) _exit(127);
    if (options.fileSizeLimit >= 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit then fails instead
        const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const int number : options.ignoredSignals) std::signal(number, SIG_IGN);
    if (options.user >= 0 &&
        (::setgid(static_cast<gid_t>(options.user)) != 0 || ::setuid(static_cast<uid_t>(options.user)) != 0)) {
        _exit(127);
    }
    ::alarm(options.timeoutSeconds);
    ::execvp(program.c_str(), argv.data());
    _exit(127);
}

BackgroundProcess::~BackgroundProcess() {
    if (m_pid > 0) Wait();
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
}

void BackgroundProcess::Signal(int number) const {
    if (m_pid > 0) ::kill(m_pid, number);
}

ProcessResult BackgroundProcess::Wait() {
    ProcessResult r;
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    m_pid = -1;
    r.out = ReadAll(m_out);
    r.err = ReadAll(m_err);
    return r;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
    return BackgroundProcess(program, args, options).Wait();
}
