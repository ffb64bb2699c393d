// The registry store in memory and its text form. Internal to the platform library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

struct RegistryValue {
    std::string name; // as spelled; "" is the default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryKey {
    std::string path;                            // as spelled when created
    std::map<std::string, RegistryValue> values; // by folded name
};

struct RegistryStore {
    std::map<std::string, RegistryKey> keys; // by folded path
    RegistryKey* Find(const std::string& path);
    // Creates the key and every key above it.
    RegistryKey* Create(const std::string& path);
    // Creates every key of changes here and gives it changes' values, over the values of those names here.
    void Apply(const RegistryStore& changes);
};

// Key paths: the root's name, then at most kMostKeyLevels names below it, each 1 to kLongestKeyName bytes
// with no control bytes (one key is one line of the file). Bounded so that a key, whose parents are all
// stored too, cannot make the store many times the size of its path.
inline constexpr std::size_t kMostKeyLevels = 32;
inline constexpr std::size_t kLongestKeyName = 255;
bool IsKeyPath(const std::string& path);

std::string Fold(const std::string& text);

// Lines that cannot be read, keys that are not key paths among them, are skipped (with the values under such
// a key); everything else is kept.
void ParseRegistry(const std::string& text, RegistryStore* store);
// A key without values that has keys below it is left out: reading the file makes it again.
std::string FormatRegistry(const RegistryStore& store);

} // namespace plat::detail
