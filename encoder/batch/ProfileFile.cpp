#include "batch/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "plat/profile.h"

namespace {

std::string AbsolutePathOf(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    // Without a current directory the name is all there is.
    if (error || path.empty()) return name;
    if (path.back() != '/') path += '/';
    return path + name;
}

} // namespace

CProfileFile::CProfileFile(const std::string& fileName) : m_path(AbsolutePathOf(fileName)), m_profile(m_path.c_str()) {}

std::string CProfileFile::WhyUnreadable() const {
    // Not blocking: a FIFO in the file's place is no file to wait for.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (regular) return {};
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

int CProfileFile::GetInt(const char* section, const char* key, int defaultValue) const {
    return static_cast<int>(m_profile.GetInt(section, key, defaultValue));
}

plat::BOOL CProfileFile::GetString(const char* section, const char* key, char* buffer, plat::DWORD size) const {
    if (buffer == nullptr || size == 0) return plat::FALSE;
    return m_profile.GetString(section, key, "", buffer, size) > 0 ? plat::TRUE : plat::FALSE;
}
