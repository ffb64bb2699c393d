/*
 * Creates a uniquely named directory under the system temporary directory and removes it
 * recursively on destruction. File joins names onto it; Write and WriteText create missing
 * parents, then truncate and write. The free readers return whatever an input stream yields.
 */
#include "TempDir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

void WriteFile(const std::string& path, const char* data, std::size_t size) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    // Errors are ignored here: if the parent cannot be made, the ofstream fails to open and
    // nothing is written.
    std::filesystem::create_directories(parent, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

} // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qdtest-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, so the string's own buffer becomes the final path.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of a destructor; it leaves the
    // tree behind instead.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = File(name);
    WriteFile(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::string TempDir::WriteText(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    WriteFile(path, text.data(), text.size());
    return path;
}

std::vector<std::uint8_t> TempDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    // Without an error code, this iterator throws filesystem_error if the directory is gone or
    // unreadable.
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_path)) {
        names.push_back(std::filesystem::relative(e.path(), m_path).string());
    }
    // Iteration order is unspecified; sorting makes the lists comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives a failed stream, and so an empty result.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> EntryNames(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing or unreadable directory sets error and yields an end iterator, giving an empty
    // list.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}
