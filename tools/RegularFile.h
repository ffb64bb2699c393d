// An input file held open only when it is a regular file. The check opens without
// blocking: opening a FIFO for reading would wait for a writer for ever, and devices and
// directories are no clips either.
#pragma once

#include <string>

class CRegularFile {
public:
    CRegularFile() = default;
    CRegularFile(const CRegularFile&) = delete;
    CRegularFile& operator=(const CRegularFile&) = delete;
    ~CRegularFile();

    // False when path names nothing, or something other than a regular file.
    bool Open(const char* path);
    // A path that opens this very file again (through /proc when it is there), for openers
    // that take paths.
    const char* Path() const { return m_path.c_str(); }

private:
    int m_fd = -1;
    std::string m_path;
};

// The path that opens descriptor fd again, or empty when the system offers none.
std::string DescriptorPath(int fd);
