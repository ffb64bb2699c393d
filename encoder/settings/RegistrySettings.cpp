/*
 * Stores each preference as the default value of its own subkey, under a key path built once in
 * the constructor. Reads go through ReadRaw, which always leaves a terminated text. The password
 * alone passes through RecoverPassword on the way in and ProtectPassword on the way out, so its
 * plain text is never written to the registry.
 */
#include "settings/RegistrySettings.h"

#include <cstring>
#include <new>
#include <vector>

#include "plat/registry.h"
#include "settings/PasswordProtection.h"
#include "settings/Preferences.h"

namespace {

// The program's version information: company name, file description, file version.
constexpr char kMaker[] = "Tolvane, Inc.";
constexpr char kProduct[] = "Quendel(tm) Encoder";
constexpr char kVersion[] = "2.1.0.0";

// Stored protected passwords longer than this are not ours.
constexpr plat::DWORD kLongestProtectedForm = 4096;

// Closes the key on every return path. Close hands SetString the result of closing and clears the
// handle, so the destructor does not close it a second time.
class KeyCloser {
public:
    explicit KeyCloser(plat::HKEY key) : m_key(key) {}
    ~KeyCloser() {
        if (m_key) plat::RegCloseKey(m_key);
    }
    plat::LONG Close() {
        const plat::LONG result = plat::RegCloseKey(m_key);
        m_key = nullptr;
        return result;
    }

private:
    plat::HKEY m_key;
};

} // namespace

// BuildKeyPath cuts the path to 255 characters, so it always fits the 256-byte field with its
// terminating zero.
CRegistrySettings::CRegistrySettings() {
    const std::string path = BuildKeyPath(IsWin32s());
    std::strncpy(m_keyPath, path.c_str(), sizeof m_keyPath - 1);
    m_keyPath[sizeof m_keyPath - 1] = '\0';
}

std::string CRegistrySettings::BuildKeyPath(plat::BOOL win32s) {
    std::string path = "Software\\";
    std::string maker = kMaker;
    if (const std::size_t comma = maker.find(','); comma != std::string::npos) maker.resize(comma);
    path += maker + "\\";
    std::string product = kProduct;
    if (const std::size_t tm = product.find("(tm)"); tm != std::string::npos) product.erase(tm, 4);
    path += product + "\\";
    std::string version = kVersion;
    if (const std::size_t first = version.find('.'); first != std::string::npos) {
        const std::size_t second = version.find('.', first + 1);
        if (second != std::string::npos) version.resize(second);
    }
    path += version + "\\Preferences";
    if (win32s) {
        for (char& c : path) {
            if (c == ' ') c = '_';
        }
    }
    return path.substr(0, 255);
}

// For example, 0x80000003 has the top bit set and major version 3 in its low byte, so it counts;
// 0x00000004 has the top bit clear, so it does not.
plat::BOOL CRegistrySettings::IsWin32sVersion(plat::DWORD version) {
    return (version & 0x80000000u) != 0 && (version & 0xFFu) < 4 ? plat::TRUE : plat::FALSE;
}

plat::BOOL CRegistrySettings::IsWin32s() { return IsWin32sVersion(plat::GetVersion()); }

const char* CRegistrySettings::GetValueName(int index) {
    const PreferenceInfo* info = FindPreference(index);
    return info ? info->valueName : nullptr;
}

plat::BOOL CRegistrySettings::ReadRaw(const std::string& subKey, char* buffer, int size) {
    plat::HKEY key = nullptr;
    if (plat::RegOpenKey(plat::HKEY_CLASSES_ROOT, subKey.c_str(), &key) != plat::ERROR_SUCCESS) return plat::FALSE;
    KeyCloser closer(key);
    // The limit counts the terminating zero, so a buffer of n bytes takes texts of at most n - 2 characters.
    plat::DWORD count = static_cast<plat::DWORD>(size - 1);
    plat::DWORD type = 0;
    const plat::LONG result =
        plat::RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<plat::BYTE*>(buffer), &count);
    // A missing, unreadable or empty value reads as absent and leaves an empty buffer.
    if (result != plat::ERROR_SUCCESS || count == 0) {
        buffer[0] = '\0';
        return plat::FALSE;
    }
    // Also a value stored without its terminating zero comes back terminated.
    buffer[count < static_cast<plat::DWORD>(size - 1) ? count : static_cast<plat::DWORD>(size - 1)] = '\0';
    return plat::TRUE;
}

plat::BOOL CRegistrySettings::ReadPassword(const std::string& subKey, char* buffer, int size) {
    // Two bytes more than the longest accepted form, following ReadRaw's n - 2 rule, so a stored
    // form of 4096 characters still fits.
    std::vector<char> stored(kLongestProtectedForm + 2, '\0');
    if (!ReadRaw(subKey, stored.data(), static_cast<int>(stored.size()))) return plat::FALSE;
    std::string plain;
    // A value not in the protected form, or not opened under the current key, reads as absent, and
    // the buffer stays empty as GetString left it.
    if (!RecoverPassword(stored.data(), plain)) return plat::FALSE;
    // The reader's limit applies to the password itself, as to any other text.
    if (plain.size() + 2 > static_cast<std::size_t>(size)) return plat::FALSE;
    // For example, a 256-byte buffer takes a password of up to 254 characters, copied with its
    // terminating zero.
    std::memcpy(buffer, plain.c_str(), plain.size() + 1);
    return plat::TRUE;
}

plat::BOOL CRegistrySettings::GetString(int index, char* buffer, int size) {
    if (buffer == nullptr || size < 1) return plat::FALSE;
    buffer[0] = '\0';
    const char* name = GetValueName(index);
    if (name == nullptr) return plat::FALSE;
    const std::string subKey = std::string(m_keyPath) + "\\" + name;
    if (index == Pref::Password) return ReadPassword(subKey, buffer, size);
    return ReadRaw(subKey, buffer, size);
}

int CRegistrySettings::SetString(int index, const char* text) {
    const char* name = GetValueName(index);
    if (name == nullptr || text == nullptr) return plat::ERROR_INVALID_PARAMETER;
    std::string value = text;
    if (index == Pref::Password) {
        std::string stored;
        // Without a key nothing is written, and the caller gets access denied.
        if (!ProtectPassword(value, stored)) return plat::ERROR_ACCESS_DENIED;
        value = stored;
    }
    const std::string subKey = std::string(m_keyPath) + "\\" + name;
    plat::HKEY key = nullptr;
    if (const plat::LONG created = plat::RegCreateKey(plat::HKEY_CLASSES_ROOT, subKey.c_str(), &key);
        created != plat::ERROR_SUCCESS) {
        return created;
    }
    KeyCloser closer(key);
    const plat::LONG set =
        plat::RegSetValueEx(key, nullptr, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(value.c_str()),
                            static_cast<plat::DWORD>(value.size() + 1));
    // Closing before the return lets a failed close be reported, but a failed write is reported
    // first.
    const plat::LONG closed = closer.Close();
    return set != plat::ERROR_SUCCESS ? set : closed;
}

CSettings* CreateSettings() { return new (std::nothrow) CRegistrySettings; }
