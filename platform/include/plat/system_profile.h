// The system profile, the one profile (.ini) file that every program shares, and where profile files named
// without a directory live: both in the configuration directory, beside the registry store.
#pragma once

#include <string>

#include "plat/types.h"

namespace plat {

// An absolute name as it is; any other name in the configuration directory. Empty when there is no
// configuration directory (no home directory).
std::string ProfileFilePath(const char* name);
// A key of the system profile ("profile.ini" in the configuration directory), read as
// GetPrivateProfileString reads one.
DWORD GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size);

} // namespace plat
