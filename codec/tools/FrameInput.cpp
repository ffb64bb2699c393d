/*
 * Reads coded frames either as raw bytes through stdio or as a compressed clip file through the
 * clip library, chosen by the first four bytes. Bytes read ahead while probing sit in pending_ and
 * are handed out before any further read: a pipe's first bytes, or a compressed file's first
 * frame. Read caps each request at the known frame count and sets failed_ on a shortfall. Open
 * must succeed before Read is called.
 */
#include "FrameInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFile.h"

namespace qdcodec {
namespace {

constexpr size_t kMagicBytes = 4;
// 8000 << 16 = 524288000, the form GetRateFixed reports.
constexpr uint32_t kRate8000 = 8000u << 16; // 16.16 fixed point

// Up to n bytes from the descriptor where it stands, fewer only at its end; -1 when a read fails.
ssize_t ReadUpTo(int descriptor, uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(descriptor, out + done, n - done);
        // A read cut off by a signal is retried; a short read loops until n bytes or end of input.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool StartsWithMagic(const std::vector<uint8_t>& bytes) {
    // Fewer than four bytes, such as an empty file, never count as compressed and are read as raw
    // frames.
    return bytes.size() >= kMagicBytes && LoadU32BigEndian(bytes.data()) == kClipMagic;
}

} // namespace

FrameInput::FrameInput(size_t frameBytes) : frameBytes_(frameBytes) {}

FrameInput::~FrameInput() {
    if (raw_) std::fclose(raw_);
}

bool FrameInput::Open(const std::string& path, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) {
        if (descriptor >= 0) ::close(descriptor);
        error = "cannot read " + path;
        return false;
    }
    // A file is told by its first bytes and read from its start; a pipe's first bytes stay to be read.
    const bool regular = S_ISREG(st.st_mode);
    pending_.resize(kMagicBytes);
    // pread leaves a regular file's position at 0, so later reads start from the first byte; a
    // pipe's bytes are consumed and must be kept.
    const ssize_t got = regular ? ::pread(descriptor, pending_.data(), kMagicBytes, 0)
                                : ReadUpTo(descriptor, pending_.data(), kMagicBytes);
    // A failed read gives -1, clamped to an empty buffer; a two-byte file keeps its two bytes.
    pending_.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) {
        ::close(descriptor);
        error = "cannot read " + path;
        return false;
    }
    if (StartsWithMagic(pending_)) {
        pending_.clear();
        if (regular) return OpenCompressed(descriptor, path, error);
        ::close(descriptor);
        error = path + " is a compressed file on a pipe: it is read from a file only";
        return false;
    }
    if (regular) {
        pending_.clear();
        // With 20-byte frames, a 105-byte file holds 5 frames; the trailing 5 bytes are never
        // asked for.
        frames_ = static_cast<uint64_t>(st.st_size) / frameBytes_;
    }
    // On success the FILE owns the descriptor, and the destructor closes it through fclose.
    raw_ = ::fdopen(descriptor, "rb");
    if (raw_ == nullptr) {
        ::close(descriptor);
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool FrameInput::OpenCompressed(int descriptor, const std::string& path, std::string& error) {
    struct stat st {};
    // The size taken here is checked against the header's length below.
    const bool measured = ::fstat(descriptor, &st) == 0;
    clip_.reset(OpenDescriptorForReading(descriptor, path.c_str()));
    if (!clip_ || !measured) {
        error = "cannot read " + path + " as a compressed file: " + ClipErrorText(g_clipLastError);
        return false;
    }
    CClipFile& clip = *clip_;
    if (clip.GetRateFixed() != kRate8000 || clip.GetBits() != 16 || clip.GetChannels() != 1) {
        char format[96];
        std::snprintf(format, sizeof format, " states %g Hz %u-bit %u-channel speech", clip.GetRateFixed() / 65536.0,
                      unsigned{clip.GetBits()}, unsigned{clip.GetChannels()});
        error = path + format + ": the codec decodes 8000 Hz 16-bit mono";
        return false;
    }
    const uint32_t length = clip.GetDataLength();
    const int64_t start = clip.Stream()->Tell();
    uint32_t measuredLength = 0;
    // A zero length in the header, while data can still be measured, marks a file whose header was
    // never finished.
    if (length == 0 && clip.MeasureDataLength(measuredLength) == CLIPERR_NONE && measuredLength > 0) {
        error = path + " states no length of its frames: an unfinished file, which qdx -f mends";
        return false;
    }
    const uint32_t block = clip.IsInterleaved() ? clip.GetBlockBytes() : 0;
    // With start 44, a stated length of 4000 and a 4040-byte file, the frames overrun the file.
    if (start < 0 || start + int64_t{length} > st.st_size || (block != 0 && length % block != 0)) {
        error = path + " is cut short: its header states " + std::to_string(length) + " bytes of frames";
        return false;
    }
    flavor_ = clip.GetCodecFlavor();
    frames_ = length / frameBytes_;
    // The first frame read now tells an interleaving the library cannot undo before anything is written.
    if (*frames_ > 0) {
        pending_.resize(frameBytes_);
        // ReadCompressed sets clipResult_, which picks the reason given when the frame comes back
        // short.
        pending_.resize(ReadCompressed(pending_.data(), frameBytes_));
        if (pending_.size() < frameBytes_) {
            const char* why = clipResult_ == CLIPERR_UNSUPPORTED ? ": their interleaving is unknown"
                              : clipResult_ == CLIPERR_END       ? ": they end before its header says"
                                                                 : "";
            error = "cannot read the frames of " + path + why;
            return false;
        }
    }
    return true;
}

size_t FrameInput::Read(uint8_t* out, size_t count) {
    // With frames_ 5, 3 already read and a count of 10, only 2 frames are asked for.
    if (frames_) count = static_cast<size_t>(std::min<uint64_t>(count, *frames_ - framesRead_));
    const size_t want = count * frameBytes_;
    const size_t got = ReadBytes(out, want);
    // A file that ends before the frames it held when it was opened has lost some.
    if (got < want && frames_) failed_ = true;
    framesRead_ += got / frameBytes_;
    // A tail shorter than a frame is copied into out but not counted: 45 bytes of 20-byte frames
    // give 2.
    return got / frameBytes_;
}

size_t FrameInput::ReadBytes(uint8_t* out, size_t n) {
    const size_t early = std::min(n, pending_.size());
    std::copy_n(pending_.begin(), early, out);
    // Pending bytes are erased once handed out, so none is given twice.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(early));
    if (early == n) return n;
    if (clip_) return early + ReadCompressed(out + early, n - early);
    const size_t got = std::fread(out + early, 1, n - early, raw_);
    // Only a stream error marks a failure; reaching the end does not.
    if (std::ferror(raw_)) failed_ = true;
    return early + got;
}

size_t FrameInput::ReadCompressed(uint8_t* out, size_t n) {
    size_t total = 0;
    while (total < n) {
        // At most one unit a call; the count is the most it may give.
        auto count = static_cast<uint32_t>(std::min<size_t>(n - total, UINT32_MAX));
        uint32_t tenths = 0;
        clipResult_ = clip_->ReadFrameTimed(out + total, count, tenths);
        if (clipResult_ != CLIPERR_NONE) {
            // The end of data is a normal stop; any other code also stops the loop but marks a
            // failure, and the bytes got so far are returned.
            if (clipResult_ != CLIPERR_END) failed_ = true;
            break;
        }
        total += count;
    }
    return total;
}

} // namespace qdcodec
