#include "qdbase/TemporaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "qdbase/FileCommit.h"
#include "qdbase/FileIo.h"
#include "qdbase/Links.h"
#include "qdbase/ReplacementFile.h"

namespace qdbase {
namespace {

// Names tried for a part kept beside a file ("talk.part.qd", "talk.part2.qd", ...).
constexpr int kPartNameTries = 100;

// The temporary name still holds the file written: that regular file (no link or other file put in its
// place) of one name (no second name another user could move over the target).
bool HoldsWritten(const std::string& temporary, const FileId& written) {
    struct stat st {};
    if (::lstat(temporary.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || FileId{st.st_dev, st.st_ino} != written) {
        errno = EBUSY;
        return false;
    }
    return true;
}

bool Names(const std::string& path, const FileId& id) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && FileId{st.st_dev, st.st_ino} == id;
}

bool LandedAs(const std::string& target, const FileId& moved) {
    if (Names(target, moved)) return true;
    errno = EBUSY;
    return false;
}

// The process's umask as the system shows it, without changing it; false where it is not shown.
bool ReadUmask(mode_t& mask) {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) return false;
    bool found = false;
    char line[256];
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "Umask:", 6) != 0) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(line + 6, &end, 8);
        found = end != line + 6 && value <= 0777;
        if (found) mask = static_cast<mode_t>(value);
    }
    std::fclose(status);
    return found;
}

// The longest name the folder takes, in bytes.
std::size_t LongestName(const std::string& directory) {
    const long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The nth part name of stem + extension, the stem cut where the name would pass longest bytes, before the
// character that would be cut in two (names are UTF-8 here). A name whose number and extension alone leave
// no room is left long, for the system to refuse.
std::string PartName(const std::string& stem, int n, const std::string& extension, std::size_t longest) {
    const std::string tail = ".part" + (n > 1 ? std::to_string(n) : std::string()) + extension;
    if (stem.size() + tail.size() <= longest || tail.size() >= longest) return stem + tail;
    // The first byte left out must start a character: a continuation byte is 10xxxxxx.
    std::size_t cut = longest - tail.size();
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    return stem.substr(0, cut) + tail;
}

// Copies all that the file open as from holds into to (a new file, written from its start).
bool CopyWhole(int from, int to) {
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!WriteWhole(to, buffer, static_cast<std::size_t>(got))) return false;
        offset += got;
    }
}

} // namespace

std::string RandomLetters(std::size_t count) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string letters;
    unsigned char random[32];
    while (letters.size() < count) {
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            std::random_device device;
            for (auto& r : random) r = static_cast<unsigned char>(device());
        }
        for (const unsigned char r : random) {
            if (letters.size() < count) letters += kLetters[r % (sizeof kLetters - 1)];
        }
    }
    return letters;
}

bool TakeUniqueName(const std::string& directory, const std::string& prefix, const std::string& suffix,
                    const std::function<bool(const std::string&)>& take, std::string& name) {
    // Another writer may hold a name just made; a hundred taken in a row is no chance any more.
    constexpr int kNameTries = 100;
    const std::string folder = directory.empty() ? "." : directory;
    const std::string lead = (folder.back() == '/' ? folder : folder + "/") + prefix;
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        name = lead + RandomLetters(6) + suffix;
        if (take(name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

int CreateUniqueFile(const std::string& directory, const std::string& prefix, const std::string& suffix, mode_t mode,
                     std::string& name) {
    int fd = -1;
    const auto create = [&](const std::string& candidate) {
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        return fd >= 0;
    };
    if (!TakeUniqueName(directory, prefix, suffix, create, name)) return -1;
    // Nobody else has it open yet, so the hold cannot fail but on a file system without locks, where the
    // file is written all the same.
    HoldAsBeingWritten(fd);
    return fd;
}

bool ReadAttributes(const std::string& path, FileAttributes& attributes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    attributes = FileAttributes{st.st_mode & 07777, st.st_uid, st.st_gid};
    return true;
}

bool KeepAttributes(int descriptor, const FileAttributes& attributes) {
    // Not everyone may give a file away; a member of the group may still give it the group. Then the mode,
    // which a change of owner would have cut.
    if (::fchown(descriptor, attributes.owner, attributes.group) != 0) {
        if (errno != EPERM) return false;
        if (::fchown(descriptor, static_cast<uid_t>(-1), attributes.group) != 0 && errno != EPERM) return false;
    }
    return ::fchmod(descriptor, attributes.mode) == 0;
}

mode_t NewFileMode() {
    mode_t mask = 0;
    if (!ReadUmask(mask)) {
        // The only other way to learn the mask sets it for a moment, for every thread of the process.
        mask = ::umask(0);
        ::umask(mask);
    }
    return 0666 & ~mask;
}

bool ReplaceWith(const std::string& temporary, const FileId& written, const std::string& target,
                 const FileId* replaced) {
    if (!HoldsWritten(temporary, written)) return false;
    if (replaced != nullptr && !Names(target, *replaced)) {
        errno = ESTALE;
        return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0 && LandedAs(target, written);
}

bool PlaceWithoutReplacing(const std::string& temporary, const FileId& written, const std::string& target) {
    if (!HoldsWritten(temporary, written)) return false;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return LandedAs(target, written);
    }
    // File systems without that rename: a new link refuses an existing name just the same.
    if ((errno != EINVAL && errno != ENOSYS) || ::link(temporary.c_str(), target.c_str()) != 0) return false;
    if (!LandedAs(target, written)) return false;
    ::unlink(temporary.c_str());
    return true;
}

bool PlacePartBeside(const std::string& temporary, const FileId& written, const std::string& target,
                     std::string& placed) {
    placed.clear();
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(temporary), error);
    if (error) {
        errno = error.value();
        return false;
    }
    placed = full.lexically_normal().string();
    const std::filesystem::path directory = full.lexically_normal().parent_path();
    const std::filesystem::path name = std::filesystem::path(target).filename();
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    const std::size_t longest = LongestName(directory.string());
    for (int n = 1; n <= kPartNameTries; ++n) {
        const std::string candidate = (directory / PartName(stem, n, extension, longest)).string();
        std::string real;
        switch (FollowLinks(candidate, real)) {
        case LinkEnd::kFollowed:
            break;
        case LinkEnd::kRefused:
            continue; // another user's link holds the name
        case LinkEnd::kFailed:
            return false;
        }
        if (PlaceWithoutReplacing(temporary, written, real)) {
            placed = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return true;
}

bool KeepWrittenBeside(int descriptor, const std::string& temporary, const std::string& target, std::string& placed) {
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return false;
    const FileId written{st.st_dev, st.st_ino};
    if (!temporary.empty() && HoldsWritten(temporary, written))
        return PlacePartBeside(temporary, written, target, placed);
    const std::string directory = DirectoryOf(target);
    std::string name;
    // A file without a name (never given one, or its name taken by another) gets one from its descriptor
    // where the system allows; a file that still has a name elsewhere, another user's doing, is left there
    // and copied.
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    const auto link = [&](const std::string& candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
    };
    if (st.st_nlink == 0 && TakeUniqueName(directory, ".qd", "", link, name)) {
        return PlacePartBeside(name, written, target, placed);
    }
    const int copy = CreateUniqueFile(directory, ".qd", "", kWritingMode, name);
    if (copy < 0) return false;
    FileId made;
    if (!IdentifyDescriptor(copy, made) || !CopyWhole(descriptor, copy) || ::fsync(copy) != 0) {
        const int error = errno;
        RemoveIfStill(name, made);
        ::close(copy);
        errno = error;
        return false;
    }
    ::close(copy);
    return PlacePartBeside(name, made, target, placed);
}

bool HoldAsBeingWritten(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

bool IsBeingWritten(int descriptor) {
    if (::flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        ::flock(descriptor, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

} // namespace qdbase
