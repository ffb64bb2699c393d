// The functions and data a shared object exports, as its loader sees them.
#pragma once

#include <set>
#include <string>

// The names of the dynamic symbols `path` defines and offers to others (nm -D --defined-only, local ones
// left out); false with `error` set when nm fails.
bool ExportedNames(const std::string& path, std::set<std::string>& names, std::string& error);
