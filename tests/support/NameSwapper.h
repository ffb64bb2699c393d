// Another user in a folder it may write: the moment a new entry whose name starts with prefix appears, it
// puts a link to victim in its place, again and again while it runs. A program that opens such a name again
// after creating it (or renames it after a check) then writes to victim, or moves the link where its result
// belongs. The swapper runs as user 65534 in a child process pinned to the processor this thread runs on, so
// that it gets its turn right after the program's call, as on a loaded machine; it needs root.
#pragma once

#include <sys/types.h>

#include <sched.h>

#include <string>

class NameSwapper {
public:
    NameSwapper(const std::string& directory, const std::string& prefix, const std::string& victim);
    ~NameSwapper(); // stops the swapper, and lets this thread run on every processor again
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;

    // Whether the swapper runs: false when this process may not become another user.
    bool Running() const { return m_pid > 0; }
    // Stops it; the number of names it swapped.
    int Stop();

private:
    pid_t m_pid = -1;
    int m_swaps = -1; // read end: one byte per swap
    cpu_set_t m_processors{};
    bool m_pinned = false;
};
