// Large files for tests that take no disk space: the given bytes at their offsets, holes
// everywhere else.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SparsePiece {
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
};

// False when the file cannot be made, or would take real space on this file system.
inline bool WriteSparseFile(const std::string& path, std::uint64_t size, const std::vector<SparsePiece>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const SparsePiece& p : pieces) {
        ok = ok && ::pwrite(fd, p.bytes.data(), p.bytes.size(), static_cast<off_t>(p.offset)) ==
                       static_cast<ssize_t>(p.bytes.size());
    }
    struct stat st {};
    ok = ok && ::fstat(fd, &st) == 0 && st.st_blocks * 512 < 64 * 1024 * 1024;
    ::close(fd);
    return ok;
}

// Bytes that differ from seed to seed.
inline std::vector<std::uint8_t> Marker(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 253);
    return v;
}
