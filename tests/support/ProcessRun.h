// Runs a program to its end and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct ProcessOptions {
    std::string argv0;       // empty: the program as given
    std::string directory;   // empty: the test's own
    long fileSizeLimit = -1; // bytes, when >= 0: writes beyond it fail as on a full disk
    // User and group id to run as, when >= 0. That user runs a copy of the program from a directory of its
    // own, so the checkout may lie where only its owner can enter; the copy must need nothing beside it.
    long user = -1;
    // A program that hangs dies of SIGALRM after this instead of stopping the suite.
    unsigned timeoutSeconds = 60;
};

struct ProcessResult {
    int status = -1; // the exit status: 127 when it could not be run, -1 when it was killed
    std::string out;
    std::string err; // when it could not be run: "cannot run PROGRAM: STEP: REASON" instead
};

// A program without a slash is looked up in PATH.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = {});

// The argument vector for execv: argv0 then args, null-terminated; it points into the strings.
std::vector<char*> ArgvOf(const std::string& argv0, const std::vector<std::string>& args);
