// A directory of the fuzz target's own for the files it hands to readers that take a file name: in memory
// (/dev/shm) where the system has it, since each input is written once and read many times. Removed at exit.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& ScratchDirectory(const char* name) {
    // Never destroyed, so that the exit handler can still read it.
    static const std::string& dir = *new std::string([name] {
        struct stat shm;
        std::string pattern = ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm/" : "/tmp/";
        pattern += name;
        pattern += ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchDirectory(nullptr), ignored);
        });
        return pattern;
    }());
    return dir;
}
