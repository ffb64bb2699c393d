// The excitation tables as C++ source (codec/src/TrainedTables.cpp), and read back from such a file (or an
// earlier version of it), so that any set can be measured or trained further without a build.
#pragma once

#include <string>

#include "ExcitationTables.h"

namespace qdcodec {

// The 2 x 7 x 40 basis values and 256 x 3 gains, in order, from the initialiser of kTrainedTables.
// False, with `error` set, when the file cannot be read or holds another number of values.
bool ReadTablesSource(const std::string& path, ExcitationTables& tables, std::string& error);

// The source of kTrainedTables, headed by the command line that made it and a summary of its figures.
std::string TablesSource(const ExcitationTables& tables, const std::string& command, const std::string& summary);

} // namespace qdcodec
