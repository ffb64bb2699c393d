// Runs a program to its end and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct ProcessOptions {
    std::string argv0;       // empty: the program as given
    std::string directory;   // empty: the test's own
    long fileSizeLimit = -1; // bytes, when >= 0: writes beyond it fail as on a full disk
    long user = -1;          // user and group id to run as, when >= 0
    // A program that hangs dies of SIGALRM after this instead of stopping the suite.
    unsigned timeoutSeconds = 60;
};

struct ProcessResult {
    int status = -1; // the exit status: 127 when it could not be run, -1 when it was killed
    std::string out;
    std::string err;
};

// A program without a slash is looked up in PATH.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The argument vector for execv: argv0 then args, null-terminated; it points into the strings.
std::vector<char*> ArgvOf(const std::string& argv0, const std::vector<std::string>& args);
