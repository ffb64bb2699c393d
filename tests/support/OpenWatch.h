// Whether anything opened a file since the watch began: the system queues an open's event before the open
// returns, so once a program's call is back its opens are all there to count, without waiting.
#pragma once

#include <string>

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // The watch could be set (not on every file system).
    bool Watching() const { return m_watch >= 0; }
    // Opens of the file since the watch began (or since the last call).
    int Opens();

private:
    int m_fd = -1;
    int m_watch = -1;
};
