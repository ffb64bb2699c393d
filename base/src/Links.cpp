#include "qdbase/Links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <vector>

namespace qdbase {
namespace {

// As the system counts links in one lookup.
constexpr int kMostLinks = 40;

// Anyone may add a name there: world-writable, or sticky as the system's temporary folder is.
bool OthersMayAddNames(const struct stat& folder) { return (folder.st_mode & (S_IWOTH | S_ISVTX)) != 0; }

// Group or others may write it; in a sticky folder they may only add names of their own.
bool OthersMayWrite(const struct stat& st) {
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX));
}

// The text of the link at path, which lstat gave st for; false with errno when it cannot be read.
bool ReadLinkText(const std::string& path, const struct stat& st, std::string& text) {
    // The size lstat gives may be 0 (some file systems) or stale: read until the text fits.
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = 0;
    while ((n = ::readlink(path.c_str(), buffer.data(), buffer.size())) >= 0 &&
           static_cast<std::size_t>(n) >= buffer.size()) {
        buffer.resize(buffer.size() * 2);
    }
    if (n <= 0) {
        if (n == 0) errno = ENOENT;
        return false;
    }
    text.assign(buffer.data(), static_cast<std::size_t>(n));
    return true;
}

// The names between the slashes, in order.
std::deque<std::string> NamesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) names.emplace_back(path, start, slash - start);
        start = slash + 1;
    }
    return names;
}

// Walks directory a name at a time as the system resolves it, each link met on the way (and in what the
// links say) held to MayFollowLinkIn. The walked part never holds a link, so ".." after it is its real parent.
LinkEnd FollowWay(const std::string& directory) {
    std::string walked = !directory.empty() && directory.front() == '/' ? "" : "."; // "" stands for the root
    std::deque<std::string> rest = NamesOf(directory);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".") continue;
        const std::string next = walked + "/" + name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // Nothing there: nothing further on the way can be a link.
            return errno == ENOENT || errno == ENOTDIR ? LinkEnd::kFollowed : LinkEnd::kFailed;
        }
        if (!S_ISLNK(st.st_mode)) {
            walked = next;
            continue;
        }
        struct stat folder {};
        if (::stat(walked.empty() ? "/" : walked.c_str(), &folder) != 0) return LinkEnd::kFailed;
        if (!MayFollowLinkIn(st.st_uid, folder)) return LinkEnd::kRefused;
        std::string text;
        if (++links > kMostLinks) {
            errno = ELOOP;
            return LinkEnd::kFailed;
        }
        if (!ReadLinkText(next, st, text)) return LinkEnd::kFailed;
        const std::deque<std::string> named = NamesOf(text);
        rest.insert(rest.begin(), named.begin(), named.end());
        if (text.front() == '/') walked.clear();
    }
    return LinkEnd::kFollowed;
}

} // namespace

bool MayFollowLinkOf(uid_t owner) { return owner == ::geteuid() || owner == 0; }

bool MayFollowLinkIn(uid_t owner, const struct stat& folder) {
    return MayFollowLinkOf(owner) || owner == folder.st_uid || !OthersMayAddNames(folder);
}

LinkEnd FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        // The folders on the way first: a link among them leads the name elsewhere as surely as one at the end.
        const LinkEnd way = FollowWay(DirectoryOf(target));
        if (way != LinkEnd::kFollowed) return way;
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            // Nothing there (yet): the name is where the file goes.
            return errno == ENOENT || errno == ENOTDIR ? LinkEnd::kFollowed : LinkEnd::kFailed;
        }
        if (!S_ISLNK(st.st_mode)) return LinkEnd::kFollowed;
        if (!MayFollowLinkOf(st.st_uid)) return LinkEnd::kRefused;
        std::string to;
        if (!ReadLinkText(target, st, to)) return LinkEnd::kFailed;
        const std::size_t slash = target.rfind('/');
        target = to.front() == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return LinkEnd::kFailed;
}

Trust FollowToTrusted(std::string& path, struct stat& st) {
    std::string target;
    if (FollowLinks(path, target) != LinkEnd::kFollowed) return Trust::kRefused;
    path = target;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Trust::kMissing : Trust::kRefused;
    if (!MayFollowLinkOf(st.st_uid) || S_ISLNK(st.st_mode)) return Trust::kRefused;
    return OthersMayWrite(st) ? Trust::kRefused : Trust::kTrusted;
}

Trust TrustFolder(std::string path) {
    struct stat st {};
    const Trust trust = FollowToTrusted(path, st);
    return trust == Trust::kTrusted && !S_ISDIR(st.st_mode) ? Trust::kRefused : trust;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace qdbase
