// The preference store in the registry: under the classes root, key path
// Software\<maker>\<product>\<major.minor>\Preferences, one subkey per value name whose default value holds
// the preference as text. The server password is kept in its protected form.
#pragma once

#include <string>

#include "plat/types.h"
#include "settings/Settings.h"

class CRegistrySettings : public CSettings {
public:
    CRegistrySettings();

    plat::BOOL GetString(int index, char* buffer, int size) override;
    int SetString(int index, const char* text) override;

    // The value name of an index, or null outside 1 to 30.
    static const char* GetValueName(int index);
    // The platform version says an old 16-bit host: top bit set and major version below 4.
    static plat::BOOL IsWin32s();
    static plat::BOOL IsWin32sVersion(plat::DWORD version);
    static std::string BuildKeyPath(plat::BOOL win32s);

    const char* GetKeyPath() const { return m_keyPath; }

private:
    plat::BOOL ReadRaw(const std::string& subKey, char* buffer, int size);
    plat::BOOL ReadPassword(const std::string& subKey, char* buffer, int size);

    char m_keyPath[256];
};

// A new store owned by the caller, or null without memory.
CSettings* CreateSettings();
