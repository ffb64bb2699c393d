// fsync as a test sees it. A suite linked with qd_syncspy has every fsync of its program go through the spy
// (the linker's --wrap): while a spy lives, each call is recorded with what the descriptor is and what a
// watched name holds at that moment, and calls on regular files may be made to fail.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SyncCall {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool directory = false;
    std::uint64_t watchedInode = 0; // what the watched name held then; 0: nothing, or no name watched
};

class SyncSpy {
public:
    SyncSpy();
    ~SyncSpy();
    SyncSpy(const SyncSpy&) = delete;
    SyncSpy& operator=(const SyncSpy&) = delete;

    // From now on a call on a regular file fails with error and syncs nothing (0: they succeed again).
    void FailFiles(int error);
    void Watch(const std::string& name);
    std::vector<SyncCall> Calls() const;

    // The wrapper's side.
    static int Sync(int descriptor);

private:
    mutable std::mutex m_mutex;
    int m_fileError = 0;
    std::string m_watched;
    std::vector<SyncCall> m_calls;
};

// Which file a path names now (links followed): its inode, 0 when there is none.
std::uint64_t InodeOf(const std::string& path);
