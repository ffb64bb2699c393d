// Reads and writes of a whole count through a descriptor, and the folders a new file needs.
#pragma once

#include <cstddef>
#include <string>

namespace qdbase {

// Reads or writes exactly n bytes, going on after a signal or a short transfer. False when the file ended
// first (errno as it was) or a call failed (errno).
bool ReadWhole(int descriptor, void* out, std::size_t n);
bool WriteWhole(int descriptor, const void* data, std::size_t n);

// Makes directory and each folder on the way to it that is missing, for the owner alone (0700, less the
// umask); folders already there stay as they are. False with errno when one could not be made.
bool MakeDirectories(const std::string& directory);

} // namespace qdbase
