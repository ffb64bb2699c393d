/*
 * Resolves profile file names: an empty or absolute name is used as given, and any other goes
 * through ConfigurationFilePath; GetProfileString reads profile.ini found that way.
 */
#include "plat/system_profile.h"

#include "plat/profile.h"
#include "plat/registry.h"

namespace plat {

std::string ProfileFilePath(const char* name) {
    const std::string file = name != nullptr ? name : "";
    return file.empty() || file.front() == '/' ? file : ConfigurationFilePath(file);
}

DWORD GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size) {
    return GetPrivateProfileString(section, key, defaultValue, buffer, size, ProfileFilePath("profile.ini").c_str());
}

} // namespace plat
