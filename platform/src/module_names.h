// Name rules shared by module loading and the directory search. Internal to the platform library.
#pragma once

#include <string>

#include "plat/plugin_directory.h"

namespace plat::detail {

bool EndsWithNoCase(const std::string& text, const std::string& suffix);
// "name.dll" in any case becomes "name.so"; other names stay as they are.
std::string MapLibraryName(const std::string& name);

} // namespace plat::detail
