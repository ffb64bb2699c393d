/*
 * Loops read and write until the whole count has moved, and makes a path's missing folders from
 * the top down.
 */
#include "qdbase/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qdbase {

bool ReadWhole(int descriptor, void* out, std::size_t n) {
    auto* bytes = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(descriptor, bytes + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended early; errno is then left as it was.
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool WriteWhole(int descriptor, const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(descriptor, bytes + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool MakeDirectories(const std::string& directory) {
    // For a/b/c the prefixes a, a/b and a/b/c are made in turn; an empty or slash-ending prefix,
    // from a leading, doubled or trailing slash, is skipped, and EEXIST counts as made.
    for (std::size_t slash = directory.find('/');; slash = directory.find('/', slash + 1)) {
        // The leading slash and doubled ones leave nothing to make.
        const std::string partial = directory.substr(0, slash);
        if (!partial.empty() && partial.back() != '/' && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

} // namespace qdbase
