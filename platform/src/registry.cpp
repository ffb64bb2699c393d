#include "plat/registry.h"

#include <cerrno>
#include <cstdio>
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
RegistryStore& g_store = *new RegistryStore;   // what the file held when read, with this program's changes
RegistryStore& g_changes = *new RegistryStore; // this program's changes that are not saved yet
std::string& g_loadedFrom = *new std::string;
detail::FileStamp g_loadedStamp;
std::string& g_reported = *new std::string; // the store said to be unusable, so that it is said once
std::set<KeyHandle*>& g_handles = *new std::set<KeyHandle*>;

// A store that cannot be read leaves every preference at its default and is not saved: the run says so.
void ReportLocked(const std::string& path, const detail::StoreFile& file) {
    using detail::StoreState;
    if (file.state != StoreState::kUnreadable && file.state != StoreState::kTooLarge) {
        if (file.state != StoreState::kRefused) g_reported.clear();
        return;
    }
    if (g_reported == path) return;
    g_reported = path;
    if (file.state == StoreState::kTooLarge) {
        std::fprintf(stderr,
                     "%s: the settings store %s is larger than 1 MiB: it is not read nor saved over; every preference "
                     "takes its default\n",
                     program_invocation_short_name, path.c_str());
    } else {
        std::fprintf(stderr,
                     "%s: cannot read the settings store %s (%s): it is not saved over; every preference takes its "
                     "default\n",
                     program_invocation_short_name, path.c_str(), std::strerror(file.error));
    }
}

void LoadLocked(const std::string& path) {
    const detail::StoreFile file = detail::ReadStoreFile(path);
    ReportLocked(path, file);
    g_store.keys.clear();
    detail::ParseRegistry(file.text, &g_store);
    g_store.Apply(g_changes);
    g_loadedFrom = path;
    g_loadedStamp = file.stamp;
}

// Another copy of the program may have written the file since: take in what it holds.
void RefreshLocked() {
    const std::string path = RegistryFilePath();
    if (path == g_loadedFrom && detail::Stamp(path) == g_loadedStamp) return;
    LoadLocked(path);
}

// Saves this program's changes over what the file holds at the time, so that the keys other copies of the
// program saved meanwhile stay. A store that could not be written holds what the file holds, so that no value
// that was never stored is read back; the keys whose changes went with it report the loss when they are
// closed.
bool SaveLocked() {
    const std::string path = RegistryFilePath();
    RegistryStore saved;
    const bool replaced = detail::UpdateStoreFile(
        path,
        [&](const std::string& held) {
            detail::ParseRegistry(held, &saved);
            saved.Apply(g_changes);
            return detail::FormatRegistry(saved);
        },
        &g_loadedStamp);
    g_changes.keys.clear();
    if (replaced) {
        g_store = std::move(saved);
        g_loadedFrom = path;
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
        g_changes.Create(path);
        changed = true;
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
    RegistryValue v;
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(data, data + dataSize);
    for (RegistryStore* store : {&g_store, &g_changes}) store->Create(handle->path)->values[ValueKey(valueName)] = v;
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
    if (changed && !g_changes.keys.empty() && !SaveLocked()) return ERROR_CANTWRITE;
    if (lost) return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}

} // namespace plat
