#include "qdbase/Links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qdbase {
namespace {

// As the system counts links in one lookup.
constexpr int kMostLinks = 40;

} // namespace

bool MayFollowLinkOf(uid_t owner) { return owner == ::geteuid() || owner == 0; }

LinkEnd FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            // Nothing there (yet): the name is where the file goes.
            return errno == ENOENT || errno == ENOTDIR ? LinkEnd::kFollowed : LinkEnd::kFailed;
        }
        if (!S_ISLNK(st.st_mode)) return LinkEnd::kFollowed;
        if (!MayFollowLinkOf(st.st_uid)) return LinkEnd::kRefused;
        // The size lstat gives may be 0 (some file systems) or stale: read until the text fits.
        std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = 0;
        while ((n = ::readlink(target.c_str(), text.data(), text.size())) >= 0 &&
               static_cast<std::size_t>(n) >= text.size()) {
            text.resize(text.size() * 2);
        }
        if (n <= 0) {
            if (n == 0) errno = ENOENT;
            return LinkEnd::kFailed;
        }
        const std::string to(text.data(), static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        target = to.front() == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return LinkEnd::kFailed;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace qdbase
