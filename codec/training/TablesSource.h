// Reads the excitation tables back from a source file that qdtrain wrote (codec/src/TrainedTables.cpp
// or an earlier version of it), so that any set can be measured or trained further without a build.
#pragma once

#include <string>

#include "ExcitationTables.h"

namespace qdcodec {

// The 2 x 7 x 40 basis values and 256 x 3 gains, in order, from the initialiser of kTrainedTables.
// False, with `error` set, when the file cannot be read or holds another number of values.
bool ReadTablesSource(const std::string& path, ExcitationTables& tables, std::string& error);

} // namespace qdcodec
