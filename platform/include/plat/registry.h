// The registry subset of the settings store: keys by path, values by name, kept in one file under
// $XDG_CONFIG_HOME (default ~/.config), replaced atomically whenever a key that changed it is closed. Copies of
// the program share the file: a save, one at a time under a lock, writes this program's changes over what the
// file holds then, so that each keeps the keys the others saved; the last writer of a value wins. A file that
// cannot be read, or is larger than kLargestRegistryFile, reads as empty and is never saved over (said once
// on standard error).
#pragma once

#include <cstddef>
#include <string>

#include "plat/types.h"

namespace plat {

// A store file larger than this holds nothing this program wrote: it is not read, and not saved over.
inline constexpr std::size_t kLargestRegistryFile = std::size_t{1} << 20;

struct HKEY__;
using HKEY = HKEY__*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Key paths are '\'-separated and compare without regard to case; at most 32 levels of names of 1 to 255 bytes
// without control bytes below the root (ERROR_BADKEY otherwise). A null or empty value name means the key's
// default value.
LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result);   // ERROR_FILE_NOT_FOUND when absent
LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result); // opens it when it exists
// data null: only the size. A buffer too small gives ERROR_MORE_DATA with the size needed in *dataSize.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
// Writes the store when this key changed it; ERROR_CANTWRITE when the file could not be read or replaced (the
// store then holds what the file holds again, and every open key whose changes were lost reports it when
// closed).
LONG RegCloseKey(HKEY key);

// The file the store lives in: $XDG_CONFIG_HOME/quendel/registry, else .config/quendel/registry in $HOME or,
// when $HOME is unset or not absolute, in the user's home directory from the password database; empty when
// there is none. A directory or file on the way that another user owns or may write is not used.
std::string RegistryFilePath();
// The configuration file of this name: in the store's directory, beside it; empty when there is none.
std::string ConfigurationFilePath(const std::string& name);

} // namespace plat
