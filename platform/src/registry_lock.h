// The lock that lets one program at a time read, change and replace a store file. Internal to the platform
// library.
#pragma once

#include <string>

namespace plat::detail {

// An exclusive flock on a file of its own beside the store (the store itself is replaced, not rewritten, so
// a lock on it would not outlive a save), held while the object lives. The file stays in place, so that every
// program locks the same one. Only a regular file that belongs to this user (or root) and that nobody else
// may open is locked: anyone who could open it could hold the lock and stop every save.
class StoreLock {
public:
    // Waits until the lock is free; not held when the file cannot be made, opened or trusted.
    explicit StoreLock(const std::string& path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace plat::detail
