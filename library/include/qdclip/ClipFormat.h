// What the format fixes for a file of each codec flavor: its version, the ids it names its codec and
// interleaver by.
#pragma once

#include <cstdint>

// Flavor 1 is stored in version-3 files, every other flavor in version-4 files.
constexpr std::uint16_t VersionForFlavor(std::uint16_t flavor) { return flavor == 1 ? 3 : 4; }

// Codec ids, four characters; a codec's plug-in is named by its id.
inline constexpr char kFlavor1CodecId[] = "14_4";
inline constexpr char kFlavor2CodecId[] = "28_8";
// The id a new header of flavor 1 names its codec by.
inline constexpr char kFlavor1HeaderId[] = "lpcJ";

// Interleaver ids: none (the data in playing order), the geometry of version-3 files, the block interleaver
// of version-4 files.
inline constexpr char kNoInterleaverId[] = "Int0";
inline constexpr char kInterleaver3Id[] = "Int3";
inline constexpr char kInterleaver4Id[] = "Int4";

// The interleaver coded data of a flavor is arranged by (kInterleaver4Id for flavor 2); null: none, the data
// goes in playing order.
constexpr const char* InterleaverIdFor(std::uint16_t flavor) { return flavor == 2 ? kInterleaver4Id : nullptr; }
