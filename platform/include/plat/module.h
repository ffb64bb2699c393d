// Loadable modules and the directories the program finds them in.
#pragma once

#include <type_traits>

#include "plat/exports.h"
#include "plat/types.h"

namespace plat {

inline constexpr DWORD MAX_PATH = 260;

// A name that ends in ".dll" (any case) means the same base name with ".so". An absolute path is loaded
// as it is; a bare file name is looked for in the plug-in directory (GetSystemDirectory), then in the
// program's directory, and never in the current directory; a relative path with directories is refused.
// Null when the module cannot be loaded.
HMODULE LoadLibraryA(const char* fileName);
inline HMODULE LoadLibrary(const char* fileName) { return LoadLibraryA(fileName); }
BOOL FreeLibrary(HMODULE module);
// Null when the module does not export the name.
FARPROC GetProcAddress(HMODULE module, const char* procName);
// An entry point as a pointer of its own function type; null when the module lacks it.
template <class FnPtr>
FnPtr GetProcAddressAs(HMODULE module, const char* procName) {
    static_assert(std::is_pointer_v<FnPtr> && std::is_function_v<std::remove_pointer_t<FnPtr>>);
    return reinterpret_cast<FnPtr>(GetProcAddress(module, procName));
}
// Every export of the table from the module, or none (BindExports in plat/exports.h).
inline bool BindExports(HMODULE module, std::span<const Export> table, const char** missing = nullptr) {
    return BindExports(
        table, [module](const char* name) { return GetProcAddress(module, name); }, missing);
}

// Null name: the program itself.
HMODULE GetModuleHandle(const char* moduleName);
// Path of the module's file (null: the program). Returns the length copied, or size when the path had to be
// cut (then terminated at size - 1); 0 on failure.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);

// The plug-in directory, without a trailing '/': $QD_PLUGIN_DIR when it is an absolute path; the build tree's
// bin directory when the program runs from the build tree; else the install's plug-in directory, found from
// the program's own location (lib/quendel beside its bin). Returns the length, or the size needed (terminator
// included) when the buffer is too small; 0 on failure.
UINT GetSystemDirectory(char* buffer, UINT size);
// Same result rules as GetSystemDirectory.
DWORD GetCurrentDirectory(DWORD size, char* buffer);
BOOL SetCurrentDirectory(const char* path);

} // namespace plat
