// What the format fixes for a file of each codec flavor: its version, the ids it names its codec and
// interleaver by.
#pragma once

#include <cstdint>

// Flavor 1 is stored in version-3 files, every other flavor in version-4 files.
constexpr std::uint16_t VersionForFlavor(std::uint16_t flavor) { return flavor == 1 ? 3 : 4; }
