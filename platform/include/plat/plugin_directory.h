// Where the programs find their plug-ins: one rule for the encoder's plug-in search and for the tools that
// load the codec plug-in themselves. Qt-free, so that those tools need none of the platform library.
#pragma once

#include <string>

namespace plat {

// The directory of the running program, without a trailing '/'; empty when it cannot be told.
std::string ProgramDirectory();
// The plug-in directory, without a trailing '/': $QD_PLUGIN_DIR when it is an absolute path; the build tree's
// bin directory when the program runs from the build tree; else the install's plug-in directory, found from
// the program's own location (lib/quendel beside its bin).
std::string PluginDirectory();

} // namespace plat
