// A batch settings file: a private-profile (.ini) file read and written through the platform's
// private-profile functions, kept by its absolute path. The file is read when the object is made and again
// after each write; every key is looked up in what was read.
#pragma once

#include <string>

#include "plat/profile.h"
#include "plat/types.h"

class CProfileFile {
public:
    // A name that starts with "/" is kept as it is; any other is taken from the current directory (an empty
    // name thus names the directory itself, which reads as a file without keys).
    explicit CProfileFile(const std::string& fileName);

    const std::string& GetPath() const { return m_path; }
    // Why the file cannot be read as settings (missing, not permitted, no regular file); empty when it can,
    // and for an empty name, which asks for every key's default.
    std::string WhyUnreadable() const;
    // The file holds more than any settings file would (plat::kLargestProfileFile): it was not read, and
    // every key takes its default.
    bool IsTooLarge() const { return m_profile.GetState() == plat::CPrivateProfile::State::kTooLarge; }
    // The key's leading decimal number, or defaultValue when the key, its section or the file is missing.
    int GetInt(const char* section, const char* key, int defaultValue) const;
    // The key's text (empty when absent), at most size - 1 characters, into buffer; TRUE when not empty.
    plat::BOOL GetString(const char* section, const char* key, char* buffer, plat::DWORD size) const;
    // Writes the key (plat::WritePrivateProfileString: the file replaced whole, only a regular file, no link
    // of another user); the lookups above then answer from the file written. FALSE with errno when the file
    // could not be written; it then stays as it was.
    plat::BOOL WriteString(const char* section, const char* key, const char* text);
    // The value as decimal text.
    plat::BOOL WriteInt(const char* section, const char* key, int value);

private:
    bool m_named;
    std::string m_path;
    plat::CPrivateProfile m_profile;
};
