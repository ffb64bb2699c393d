/*
 * Emulates the Win32 directory search on POSIX. FindFirstFile reads the whole directory in one
 * pass, keeps the entries that match the name pattern in a Search sorted by name, returns the
 * first and hands back the Search's address as the handle. FindNextFile walks the entries from
 * there and FindClose deletes the Search. g_searches records the live handles under g_searchMutex,
 * so a handle that is unknown or already closed fails with ERROR_INVALID_HANDLE and is never
 * dereferenced.
 */
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "module_names.h"
#include "plat/find_file.h"

namespace plat {
namespace {

struct Search {
    std::vector<WIN32_FIND_DATA> entries;
    std::size_t next = 0;
};

std::mutex g_searchMutex;
// Never destroyed: a module unloaded by the loader after the exit handlers have run still reaches it.
std::set<Search*>& g_searches = *new std::set<Search*>;

} // namespace

HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string full = pattern;
    const std::size_t slash = full.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : full.substr(0, slash));
    std::string namePattern = slash == std::string::npos ? full : full.substr(slash + 1);
    // A pattern ending in ".dll" in any case is searched as ".so", so "*.DLL" finds "a.so".
    namePattern = detail::MapLibraryName(namePattern);

    auto search = std::make_unique<Search>();
    if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            // Names that would not leave room for the terminator within MAX_PATH are skipped, not
            // truncated, before the copy into cFileName below.
            if (std::strlen(entry->d_name) >= MAX_PATH) continue;
            // FNM_CASEFOLD matches ignoring case: "*.TXT" finds "a.txt".
            if (fnmatch(namePattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0) continue;
            WIN32_FIND_DATA found{};
            struct stat st {};
            const std::string path = directory + "/" + entry->d_name;
            // When stat fails the entry is still listed, as a normal file of size zero.
            if (stat(path.c_str(), &st) == 0) {
                found.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
                const auto size = static_cast<std::uint64_t>(st.st_size);
                // A 5 GiB file, 0x140000000 bytes, gives nFileSizeHigh 1 and nFileSizeLow
                // 0x40000000.
                found.nFileSizeHigh = static_cast<DWORD>(size >> 32);
                found.nFileSizeLow = static_cast<DWORD>(size);
            } else {
                found.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
            }
            std::strcpy(found.cFileName, entry->d_name);
            search->entries.push_back(found);
        }
        closedir(dir);
    }
    // A directory that cannot be opened ends here too; no handle is made and the unique_ptr frees
    // the Search.
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // readdir's order is arbitrary; callers get a stable one.
    std::sort(search->entries.begin(), search->entries.end(), [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
        return std::strcmp(a.cFileName, b.cFileName) < 0;
    });
    *data = search->entries[0];
    // The first match has already been returned, so FindNextFile starts at the second.
    search->next = 1;
    std::lock_guard lock(g_searchMutex);
    g_searches.insert(search.get());
    // Registered before release, so FindNextFile and FindClose accept the handle as soon as it is
    // returned.
    return search.release();
}

BOOL FindNextFile(HANDLE handle, WIN32_FIND_DATA* data) {
    std::lock_guard lock(g_searchMutex);
    auto* search = static_cast<Search*>(handle);
    // The handle is looked up under the lock before it is dereferenced.
    if (!data || !g_searches.count(search)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Once every entry has been returned, each later call fails with ERROR_NO_MORE_FILES until
    // FindClose.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = search->entries[search->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    std::lock_guard lock(g_searchMutex);
    auto* search = static_cast<Search*>(handle);
    // erase finds nothing for an unknown or already closed handle, so a second FindClose fails
    // instead of deleting twice.
    if (!g_searches.erase(search)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete search;
    return TRUE;
}

} // namespace plat
