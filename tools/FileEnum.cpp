#include "FileEnum.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// pEnd lets a caller match against a prefix of the pattern without copying it.
bool MatchFrom(const char* p, const char* pEnd, const char* n) {
    // Greedy match with one backtrack point at the last "*".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n != '\0') {
        if (p != pEnd && *p == '*') {
            // star is the pattern just past the '*', resume the name position where the '*'
            // matched nothing so far.
            star = ++p;
            resume = n;
        } else if (p != pEnd && (*p == '?' || SameLetter(*p, *n))) {
            ++p;
            ++n;
        } else if (star != nullptr) {
            // Backtracking makes the last '*' take one more character: "a*c" matches "abcbc" once
            // the '*' has taken "bcb".
            p = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p != pEnd && *p == '*') ++p;
    return p == pEnd;
}

} // namespace

bool MatchesPattern(const char* pattern, const char* name) {
    const char* end = pattern + std::strlen(pattern);
    if (MatchFrom(pattern, end, name)) return true;
    // "*.*" fails against "README" since it needs a dot, then "*" alone matches it; this applies
    // only to names with no dot.
    return end - pattern >= 2 && end[-2] == '.' && end[-1] == '*' && std::strchr(name, '.') == nullptr &&
           MatchFrom(pattern, end - 2, name);
}

CFindFileEnum::CFindFileEnum(const char* argument) : m_pattern(argument) {
    while (m_pattern.size() > 1 && m_pattern.back() == '/') m_pattern.pop_back();
    if (!HasWildcard(m_pattern) && IsDirectory(m_pattern)) {
        if (m_pattern.back() != '/') m_pattern += '/';
        m_pattern += "*.*";
    }
    const std::size_t slash = m_pattern.rfind('/');
    // Whether Next will list a directory or check one path depends on the last component alone.
    m_searches = HasWildcard(slash == std::string::npos ? m_pattern : m_pattern.substr(slash + 1));
}

void CFindFileEnum::Search() {
    m_searched = true;
    const std::size_t slash = m_pattern.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : m_pattern.substr(0, slash + 1);
    const std::string name = m_pattern.substr(directory.size());
    if (!HasWildcard(name)) {
        if (!name.empty() && Exists(m_pattern)) m_matches.push_back(m_pattern);
        return;
    }
    // A pattern with no directory part lists the current directory.
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    // An unreadable directory yields no matches rather than an error.
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // Each match keeps the directory prefix as the argument gave it.
        if (MatchesPattern(name.c_str(), entry->d_name)) m_matches.push_back(directory + entry->d_name);
    }
    ::closedir(dir);
    // The directory's own order is arbitrary; names in order make runs repeatable.
    std::sort(m_matches.begin(), m_matches.end());
}

const char* CFindFileEnum::Next() {
    if (!m_searched) Search();
    // At the end every further call keeps returning null.
    if (m_next >= m_matches.size()) return nullptr;
    // The copy in m_path keeps the returned pointer valid after m_matches moves on.
    m_path = m_matches[m_next++];
    return m_path.c_str();
}
