#include "plat/registry.h"

#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "registry_file.h"
#include "registry_text.h"

namespace plat {
namespace {

using detail::RegistryKey;
using detail::RegistryStore;
using detail::RegistryValue;

struct KeyHandle {
    std::string path; // as spelled, with the root's name first
    bool changed = false;
    bool lost = false; // changes that a failed save threw away
};

std::mutex g_mutex;
// Never destroyed: a module unloaded by the loader after the exit handlers have run still reaches it.
RegistryStore& g_store = *new RegistryStore;
std::string& g_loadedFrom = *new std::string;
detail::FileStamp g_loadedStamp;
bool g_dirty = false;
std::set<KeyHandle*>& g_handles = *new std::set<KeyHandle*>;

void LoadLocked(const std::string& path) {
    g_store.keys.clear();
    std::string text;
    if (detail::ReadStoreFile(path, &text, &g_loadedStamp)) detail::ParseRegistry(text, &g_store);
    g_loadedFrom = path;
    g_dirty = false;
}

// Another copy of the program may have written the file since: take it in unless we hold changes of our own.
void RefreshLocked() {
    const std::string path = RegistryFilePath();
    if (path == g_loadedFrom && (g_dirty || detail::Stamp(path) == g_loadedStamp)) return;
    LoadLocked(path);
}

// A store that could not be written holds what the file holds, so that no value that was never stored is
// read back; the keys whose changes went with it report the loss when they are closed.
bool SaveLocked() {
    const std::string path = RegistryFilePath();
    if (detail::ReplaceStoreFile(path, detail::FormatRegistry(g_store), &g_loadedStamp)) {
        g_loadedFrom = path;
        g_dirty = false;
        return true;
    }
    for (KeyHandle* handle : g_handles) {
        handle->lost = handle->lost || handle->changed;
        handle->changed = false;
    }
    LoadLocked(path);
    return false;
}

const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    return nullptr;
}

// The full path below a predefined root or an open key.
LONG JoinLocked(HKEY parent, const char* subKey, std::string* path) {
    if (const char* root = RootName(parent)) {
        *path = root;
    } else {
        auto* handle = reinterpret_cast<KeyHandle*>(parent);
        if (!g_handles.count(handle)) return ERROR_INVALID_HANDLE;
        *path = handle->path;
    }
    if (subKey) {
        std::stringstream parts(subKey);
        std::string part;
        while (std::getline(parts, part, '\\')) {
            if (!part.empty()) *path += "\\" + part;
        }
    }
    return detail::IsKeyPath(*path) ? ERROR_SUCCESS : ERROR_BADKEY;
}

KeyHandle* HandleLocked(HKEY key) {
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    return g_handles.count(handle) ? handle : nullptr;
}

std::string ValueKey(const char* name) { return detail::Fold(name ? name : ""); }

LONG OpenOrCreate(HKEY parent, const char* subKey, HKEY* result, bool create) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard lock(g_mutex);
    std::string path;
    if (const LONG joined = JoinLocked(parent, subKey, &path); joined != ERROR_SUCCESS) return joined;
    RefreshLocked();
    bool changed = false;
    if (!g_store.Find(path)) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        g_store.Create(path);
        g_dirty = changed = true;
    }
    auto* handle = new KeyHandle{path, changed};
    g_handles.insert(handle);
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKey(HKEY parent, const char* subKey, HKEY* result) { return OpenOrCreate(parent, subKey, result, false); }

LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* result) { return OpenOrCreate(parent, subKey, result, true); }

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    std::lock_guard lock(g_mutex);
    KeyHandle* handle = HandleLocked(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    RegistryKey* k = g_store.Find(handle->path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    auto it = k->values.find(ValueKey(valueName));
    if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
    const RegistryValue& v = it->second;
    if (type) *type = v.type;
    const auto size = static_cast<DWORD>(v.data.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data && size) std::memcpy(data, v.data.data(), size);
    if (dataSize) *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    std::lock_guard lock(g_mutex);
    KeyHandle* handle = HandleLocked(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    RegistryKey* k = g_store.Find(handle->path);
    if (!k) k = g_store.Create(handle->path);
    RegistryValue& v = k->values[ValueKey(valueName)];
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(data, data + dataSize);
    g_dirty = true;
    handle->changed = true;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    std::lock_guard lock(g_mutex);
    KeyHandle* handle = HandleLocked(key);
    if (!handle) return ERROR_INVALID_HANDLE;
    const bool changed = handle->changed, lost = handle->lost;
    g_handles.erase(handle);
    delete handle;
    if (changed && g_dirty && !SaveLocked()) return ERROR_CANTWRITE;
    if (lost) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

} // namespace plat
