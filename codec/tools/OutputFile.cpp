#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"

namespace qdcodec {
namespace {

// A pipe or a device in the output's place is written as it stands: it cannot be replaced.
bool IsStream(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

} // namespace

OutputFile::~OutputFile() {
    if (stream_ >= 0) ::close(stream_);
}

bool OutputFile::Open(const std::string& path) {
    if (path == kStandardOutput) {
        stream_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        return stream_ >= 0;
    }
    if (!IsStream(path)) return file_.Open(path.c_str());
    // The links to it are held to the rules a file's are; the name itself is opened, as /dev/stdout
    // leads to a pipe by no path of its own.
    std::string target;
    if (qdbase::FollowLinks(path, target) == qdbase::LinkEnd::kRefused) {
        errno = EPERM;
        return false;
    }
    stream_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    return stream_ >= 0;
}

int OutputFile::Descriptor() const { return stream_ >= 0 ? stream_ : file_.Descriptor(); }

bool OutputFile::Seekable() const { return ::lseek(Descriptor(), 0, SEEK_CUR) >= 0; }

bool OutputFile::Commit() {
    if (stream_ < 0) return file_.Commit();
    const int stream = stream_;
    stream_ = -1;
    return ::close(stream) == 0;
}

bool IsInputFile(const std::string& input, const std::string& output) {
    if (output != kStandardOutput) return qdbase::IsSameFile(input.c_str(), output.c_str());
    qdbase::FileId in, out;
    return qdbase::IdentifyPath(input.c_str(), in) && qdbase::IdentifyDescriptor(STDOUT_FILENO, out) && in == out;
}

} // namespace qdcodec
