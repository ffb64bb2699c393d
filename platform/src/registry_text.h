// The registry store in memory and its text form. Internal to the platform library.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::detail {

struct RegistryValue {
  std::string name;  // as spelled; "" is the default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegistryKey {
  std::string path;                            // as spelled when created
  std::map<std::string, RegistryValue> values;  // by folded name
};

struct RegistryStore {
  std::map<std::string, RegistryKey> keys;  // by folded path
  RegistryKey* Find(const std::string& path);
  // Creates the key and every key above it.
  RegistryKey* Create(const std::string& path);
};

std::string Fold(const std::string& text);

// Lines that cannot be read are skipped; everything else is kept.
void ParseRegistry(const std::string& text, RegistryStore* store);
std::string FormatRegistry(const RegistryStore& store);

}  // namespace plat::detail
