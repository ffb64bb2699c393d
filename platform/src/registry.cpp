#include "plat/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "registry_text.h"

namespace plat {
namespace {

using detail::RegistryKey;
using detail::RegistryStore;
using detail::RegistryValue;

struct KeyHandle {
  std::string path;  // as spelled, with the root's name first
  bool changed = false;
};

struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  std::int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

std::mutex g_mutex;
RegistryStore g_store;
std::string g_loadedFrom;
FileStamp g_loadedStamp;
bool g_dirty = false;
std::set<KeyHandle*> g_handles;

FileStamp Stamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return FileStamp{st.st_dev, st.st_ino, st.st_size,
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Another copy of the program may have written the file since: take it in unless we hold changes of our own.
void RefreshLocked() {
  const std::string path = RegistryFilePath();
  const FileStamp stamp = Stamp(path);
  if (path == g_loadedFrom && (g_dirty || stamp == g_loadedStamp)) return;
  g_store.keys.clear();
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    detail::ParseRegistry(text.str(), &g_store);
  }
  g_loadedFrom = path;
  g_loadedStamp = stamp;
  g_dirty = false;
}

bool MakeDirectories(const std::string& dir) {
  std::string partial;
  std::stringstream parts(dir);
  std::string part;
  if (!dir.empty() && dir[0] == '/') partial = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    partial += part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    partial += "/";
  }
  return true;
}

// Temporary file beside the store, then rename: a reader sees the old file or the new one, never half.
bool SaveLocked() {
  const std::string path = RegistryFilePath();
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!MakeDirectories(dir)) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  const std::string text = detail::FormatRegistry(g_store);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool ok = written == text.size() && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  g_loadedFrom = path;
  g_loadedStamp = Stamp(path);
  g_dirty = false;
  return true;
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

}  // namespace

std::string RegistryFilePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/quendel/registry";
}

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
  const bool changed = handle->changed;
  g_handles.erase(handle);
  delete handle;
  if (changed && g_dirty && !SaveLocked()) return ERROR_CANTWRITE;
  return ERROR_SUCCESS;
}

}  // namespace plat
