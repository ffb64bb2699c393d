// Private-profile (.ini) files: "[section]" lines, then "key=value" lines; ';' starts a comment line.
#pragma once

#include "plat/types.h"

namespace plat {

// Sections and keys match without regard to case; the value loses its surrounding blanks and one pair of
// enclosing quotes. An absent key, section or file gives the default (null: empty); only a regular file is
// read, and a line longer than 64 KiB is passed over. At most size - 1 characters are copied; returns the
// number copied.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size,
                              const char* fileName);
// The value's leading decimal number (optional sign; no digits reads as 0), or the default when the key is
// absent or its value empty.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);

} // namespace plat
