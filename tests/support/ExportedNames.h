// The functions and data a shared object exports, as its loader sees them.
#pragma once

#include <set>
#include <string>

// The names of the dynamic symbols `path` defines (nm -D --defined-only); false with `error` set
// when nm fails.
bool ExportedNames(const std::string& path, std::set<std::string>& names, std::string& error);
