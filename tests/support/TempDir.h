// A fresh directory for a test, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir(); // throws std::runtime_error when no directory can be made
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of name inside the directory; an absolute name stays as it is.
    std::string File(const std::string& name) const;
    // Writes the file (and its missing parent directories) and returns its path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string WriteText(const std::string& name, const std::string& text) const;
    // The file's bytes, empty when it cannot be read.
    std::vector<std::uint8_t> Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Every path below the directory, relative to it, sorted.
    std::vector<std::string> List() const;

private:
    std::string m_path;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// The names of the directory's own entries, sorted; a link is its own name, whatever it leads to.
std::vector<std::string> EntryNames(const std::string& directory);
std::string ReadFileText(const std::string& path);
