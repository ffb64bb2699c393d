// The files that one command-line argument of qdx names: a path, a wildcard pattern
// ("*", "?") or a directory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CFileEnum {
public:
    virtual ~CFileEnum() = default;
    // The next matching path, or null at the end; valid until the next call.
    virtual const char* Next() = 0;
};

class CFindFileEnum : public CFileEnum {
public:
    explicit CFindFileEnum(const char* argument);
    const char* Next() override;
    // The argument named a directory or a pattern, not one file.
    bool Searched() const { return m_searches; }

private:
    void Search();

    std::string m_pattern;
    bool m_searches = false;
    bool m_searched = false;
    std::vector<std::string> m_matches;
    std::size_t m_next = 0;
    std::string m_path;
};

// Case-insensitive match of a name against "*" and "?"; a pattern ending in ".*" also
// matches the name without any extension, so that "*.*" matches every name.
bool MatchesPattern(const char* pattern, const char* name);
