/*
 * Maps the Win32 module calls onto dlopen and dlsym, with the dlopen handle as the module handle.
 * A name ending in ".dll" is looked up as ".so"; a bare name is searched in the plug-in directory,
 * then the program directory, by exact name and then ignoring case, and only a regular file is
 * passed to dlopen. FreeLibrary checks whether the module really left memory and then drops the
 * window classes and timers whose code lay in it. The directory functions copy into caller
 * buffers, reporting the needed size when the buffer is too small.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "message_core.h"
#include "module_names.h"
#include "plat/module.h"
#include "qdbase/RegularFile.h"

namespace plat {
namespace detail {

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
    // "a.DLL" ends with ".dll"; a text shorter than the suffix never does.
    return text.size() >= suffix.size() &&
           strcasecmp(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

std::string MapLibraryName(const std::string& name) {
    if (!EndsWithNoCase(name, ".dll")) return name;
    // "Foo.DLL" becomes "Foo.so": the four characters dropped are the matched suffix.
    return name.substr(0, name.size() - 4) + ".so";
}

namespace {

// The file of that name in the directory: the exact name, else one that differs only in case.
std::string FindInDirectory(const std::string& directory, const std::string& name) {
    // An unknown directory finds nothing instead of searching "/name" at the root.
    if (directory.empty()) return {};
    const std::string exact = directory + "/" + name;
    if (qdbase::IsRegularFile(exact.c_str())) return exact;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        // With several names that differ only in case, the first that readdir returns and that is
        // a regular file wins.
        if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
        const std::string path = directory + "/" + entry->d_name;
        if (qdbase::IsRegularFile(path.c_str())) {
            found = path;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Every load and look-up of a module passes here. Only a regular file goes on to the loader, which opens
// whatever it is given: a FIFO would keep it waiting for a writer.
std::string ResolveModule(const char* fileName) {
    if (!fileName || !*fileName) return {};
    const std::string name = MapLibraryName(fileName);
    // An absolute path is used exactly as given, provided it is a regular file.
    if (name.front() == '/') return qdbase::IsRegularFile(name.c_str()) ? name : std::string{};
    // A relative path with a slash is refused rather than resolved against the current directory.
    if (name.find('/') != std::string::npos) return {};
    std::string path = FindInDirectory(PluginDirectory(), name);
    if (path.empty()) path = FindInDirectory(ProgramDirectory(), name);
    return path;
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
    // Too small: nothing is written and the size with the terminator comes back. "/opt" into 4
    // bytes returns 5; into 5 bytes it is copied and 4 is returned.
    if (text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

} // namespace

} // namespace detail

HMODULE LoadLibraryA(const char* fileName) {
    const std::string path = detail::ResolveModule(fileName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail the load here; RTLD_LOCAL keeps the module's
    // symbols from resolving other modules' references.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastError(ERROR_MOD_NOT_FOUND);
    return static_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    link_map* map = nullptr;
    // The file name is read before dlclose, while the link map is still valid.
    const std::string file = dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name ? map->l_name : "";
    if (dlclose(module) != 0) return FALSE;
    // Unloaded for good: window classes and timers must not keep pointers into it, or the module's next
    // load could not register its classes again (and would meet its old, unmapped procedures).
    if (!file.empty()) {
        // RTLD_NOLOAD only succeeds while the module is still mapped through other references;
        // that probe's own reference is dropped at once.
        if (void* still = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still);
        } else {
            detail::ForgetCodeOf(file);
        }
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* symbol = dlsym(module, procName);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc;
    static_assert(sizeof proc == sizeof symbol);
    // The object pointer from dlsym is turned into a function pointer by copying its bytes.
    std::memcpy(&proc, &symbol, sizeof proc);
    return proc;
}

HMODULE GetModuleHandle(const char* moduleName) {
    if (!moduleName) {
        // The main program's handle, opened once and kept.
        static void* const self = dlopen(nullptr, RTLD_NOW);
        return static_cast<HMODULE>(self);
    }
    const std::string path = detail::ResolveModule(moduleName);
    if (path.empty()) return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle); // no reference of our own: the module stays as loaded as it was
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string path;
    // Null or the main program's handle gives the executable's path.
    if (!module || module == GetModuleHandle(nullptr)) {
        char exe[PATH_MAX];
        // readlink writes no terminator, so n is taken as the length.
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return 0;
        path.assign(exe, static_cast<std::size_t>(n));
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
        path = map->l_name;
    }
    // A 10-character path into 4 bytes writes 3 characters and the terminator, and returns 4 with
    // ERROR_INSUFFICIENT_BUFFER.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetSystemDirectory(char* buffer, UINT size) {
    const std::string dir = PluginDirectory();
    // A null buffer with size 0 is a size query: CopyOut writes nothing and returns the length
    // needed.
    if (dir.empty() || (!buffer && size)) return 0;
    return detail::CopyOut(dir, buffer, size);
}

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd) || (!buffer && size)) return 0;
    return detail::CopyOut(cwd, buffer, size);
}

BOOL SetCurrentDirectory(const char* path) {
    // Every chdir failure is reported as ERROR_FILE_NOT_FOUND.
    if (!path || chdir(path) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

} // namespace plat
