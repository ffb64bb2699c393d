// Directory search by wildcard pattern.
#pragma once

#include "plat/module.h"
#include "plat/types.h"

namespace plat {

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    char cFileName[MAX_PATH];
};

// "dir/pattern": '?' is one character, '*' any run, compared without regard to case; a pattern ending in
// ".dll" finds the ".so" files of that name. Results come sorted by name. INVALID_HANDLE_VALUE when nothing
// matches (last error ERROR_FILE_NOT_FOUND).
HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data);
// FALSE at the end (last error ERROR_NO_MORE_FILES).
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE search);

} // namespace plat
