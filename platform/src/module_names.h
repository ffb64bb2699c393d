// Name rules shared by module loading and the directory search. Internal to the platform library.
#pragma once

#include <string>

namespace plat::detail {

bool EndsWithNoCase(const std::string& text, const std::string& suffix);
// "name.dll" in any case becomes "name.so"; other names stay as they are.
std::string MapLibraryName(const std::string& name);
std::string ProgramDirectory();
std::string PluginDirectory();

} // namespace plat::detail
