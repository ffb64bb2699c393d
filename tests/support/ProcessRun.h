// Runs a program to its end and captures what it prints; or starts it in the background, so that signals
// may reach it, and collects the same at its end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessOptions {
    std::string argv0;     // empty: the program as given
    std::string directory; // empty: the test's own
    // Bytes, when >= 0: the file-size limit (ulimit -f). The program starts with SIGXFSZ at its default, as a
    // shell leaves it: one that ignores it sees writes beyond the limit fail, as on a full disk.
    long fileSizeLimit = -1;
    // User and group id to run as, when >= 0. That user runs a copy of the program from a directory of its
    // own, so the checkout may lie where only its owner can enter; the copy must need nothing beside it.
    long user = -1;
    // With user: what the copy needs beside it (its shared libraries and plug-ins, which it then takes from
    // there through LD_LIBRARY_PATH and QD_PLUGIN_DIR).
    std::vector<std::string> besideProgram;
    // A program that hangs dies of SIGALRM after this instead of stopping the suite.
    unsigned timeoutSeconds = 60;
    // Signals the program starts with ignored, as under nohup.
    std::vector<int> ignoredSignals;
};

struct ProcessResult {
    int status = -1; // the exit status: 127 when it could not be run, -1 when it was killed
    std::string out;
    std::string err; // when it could not be run: "cannot run PROGRAM: STEP: REASON" instead
};

// A program without a slash is looked up in PATH.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The program started in the background; the destructor waits for it when Wait has not.
class BackgroundProcess {
public:
    BackgroundProcess(const std::string& program, const std::vector<std::string>& args,
                      const ProcessOptions& options = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    void Signal(int number) const;
    // The program's process id, -1 when it could not be started.
    pid_t Pid() const { return m_pid; }
    // Waits for the program's end.
    ProcessResult Wait();

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_failure; // why the program could not be started, when it could not
    std::string m_copy;    // the directory of the copy another user runs, removed at the end
};

// The argument vector for execv: argv0 then args, null-terminated; it points into the strings.
std::vector<char*> ArgvOf(const std::string& argv0, const std::vector<std::string>& args);
