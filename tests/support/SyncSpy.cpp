/*
 * Records fsync calls and can make them fail. The linker routes fsync to __wrap_fsync, which hands
 * it to SyncSpy::Sync. That finds the live spy through an atomic global that the constructor sets
 * and the destructor clears, so with no spy every call goes straight to __real_fsync.
 */
#include "SyncSpy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern "C" int __real_fsync(int descriptor);
extern "C" int __wrap_fsync(int descriptor) { return SyncSpy::Sync(descriptor); }

namespace {

std::atomic<SyncSpy*> g_spy{nullptr};

} // namespace

SyncSpy::SyncSpy() { g_spy = this; }

SyncSpy::~SyncSpy() { g_spy = nullptr; }

void SyncSpy::FailFiles(int error) {
    std::lock_guard lock(m_mutex);
    m_fileError = error;
}

void SyncSpy::Watch(const std::string& name) {
    std::lock_guard lock(m_mutex);
    m_watched = name;
}

std::vector<SyncCall> SyncSpy::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int SyncSpy::Sync(int descriptor) {
    SyncSpy* spy = g_spy;
    struct stat st {};
    // A descriptor that fstat cannot describe is passed through unrecorded.
    if (spy == nullptr || ::fstat(descriptor, &st) != 0) return __real_fsync(descriptor);
    int error = 0;
    {
        std::lock_guard lock(spy->m_mutex);
        SyncCall call{st.st_dev, st.st_ino, S_ISDIR(st.st_mode), 0};
        // The name is resolved under the lock during the call, so it shows what the name held at
        // that moment.
        if (!spy->m_watched.empty()) call.watchedInode = InodeOf(spy->m_watched);
        spy->m_calls.push_back(call);
        // Only regular files take the injected error; directory syncs always reach the real call.
        if (S_ISREG(st.st_mode)) error = spy->m_fileError;
    }
    if (error == 0) return __real_fsync(descriptor);
    errno = error;
    return -1;
}

std::uint64_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
