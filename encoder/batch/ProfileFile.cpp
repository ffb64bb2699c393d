/*
 * Wraps a platform private-profile reader around a settings file kept by its absolute path, and
 * reads the file again after each successful write so that later lookups see it.
 */
#include "batch/ProfileFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "plat/profile.h"

namespace {

std::string AbsolutePathOf(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    std::error_code error;
    // E.g. "s.ini" run from /tmp gives "/tmp/s.ini"; an empty name gives "/tmp/".
    std::string path = std::filesystem::current_path(error).string();
    // Without a current directory the name is all there is.
    if (error || path.empty()) return name;
    if (path.back() != '/') path += '/';
    return path + name;
}

} // namespace

CProfileFile::CProfileFile(const std::string& fileName)
        : m_named(!fileName.empty()), m_path(AbsolutePathOf(fileName)), m_profile(m_path.c_str()) {}

std::string CProfileFile::WhyUnreadable() const {
    if (!m_named || m_profile.GetState() != plat::CPrivateProfile::State::kAbsent) return {};
    const int error = m_profile.GetError();
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

int CProfileFile::GetInt(const char* section, const char* key, int defaultValue) const {
    return static_cast<int>(m_profile.GetInt(section, key, defaultValue));
}

plat::BOOL CProfileFile::GetString(const char* section, const char* key, char* buffer, plat::DWORD size) const {
    // A null or zero-size buffer returns FALSE without a lookup.
    if (buffer == nullptr || size == 0) return plat::FALSE;
    return m_profile.GetString(section, key, "", buffer, size) > 0 ? plat::TRUE : plat::FALSE;
}

plat::BOOL CProfileFile::WriteString(const char* section, const char* key, const char* text) {
    if (!plat::WritePrivateProfileString(section, key, text, m_path.c_str())) return plat::FALSE;
    // This is reached only after a successful write; on failure m_profile keeps the file as first
    // read.
    m_profile = plat::CPrivateProfile(m_path.c_str());
    return plat::TRUE;
}

plat::BOOL CProfileFile::WriteInt(const char* section, const char* key, int value) {
    // E.g. -3 is written as the text "-3".
    return WriteString(section, key, std::to_string(value).c_str());
}
