// A directory of the runner's own in a folder others may write (the system's temporary folder): only one
// that nobody else may enter will do, since another user could have made the name first.
#pragma once

#include <string>

namespace qdbase {

// path is a directory (not a link to one) of the runner's, with mode 0700.
bool IsPrivateDirectory(const std::string& path);

// folder/prefix, made where it is not there; where that name is taken by anything but a private directory,
// the first private folder/prefix-* an earlier call made, else a new folder/prefix-XXXXXX, so that calls do
// not leave one each. Empty when none could be made.
std::string EnsurePrivateDirectory(const std::string& folder, const std::string& prefix);

} // namespace qdbase
