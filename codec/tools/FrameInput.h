// The coded frames the decode command reads: a file of raw frames, one after another, or the frames of
// a compressed file, told by its magic, read through the file library in playing order (its
// interleaving undone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CClipFile;

namespace qdcodec {

class FrameInput {
public:
    explicit FrameInput(size_t frameBytes);
    FrameInput(const FrameInput&) = delete;
    FrameInput& operator=(const FrameInput&) = delete;
    ~FrameInput();

    // False with the reason in error: the input cannot be read, or is a compressed file whose frames
    // cannot be had whole (no frames of 8000 Hz 16-bit mono speech, cut short, an interleaving not
    // known). A FIFO's open waits for its writer.
    bool Open(const std::string& path, std::string& error);
    // The whole frames it holds, from a raw file's size or a compressed file's header; none for raw
    // frames on a pipe, which end where they end.
    std::optional<uint64_t> Frames() const { return frames_; }
    // The codec flavor a compressed file names; none for raw frames.
    std::optional<uint16_t> CodecFlavor() const { return flavor_; }
    // Up to count whole frames into out, never more than Frames; fewer only at the end (the rest of
    // a frame is no frame) or on a failure.
    size_t Read(uint8_t* out, size_t count);
    // A read failed, or the input ended before the frames it held when it was opened.
    bool Failed() const { return failed_; }

private:
    bool OpenCompressed(int descriptor, const std::string& path, std::string& error);
    // Up to n bytes, in playing order; fewer only at the end or on a failure.
    size_t ReadBytes(uint8_t* out, size_t n);
    size_t ReadCompressed(uint8_t* out, size_t n);

    size_t frameBytes_;
    std::FILE* raw_ = nullptr;
    std::unique_ptr<CClipFile> clip_;
    std::vector<uint8_t> pending_; // read ahead when opened, handed out first
    std::optional<uint64_t> frames_;
    std::optional<uint16_t> flavor_;
    uint64_t framesRead_ = 0;
    uint16_t clipResult_ = 0; // the last read's code (ClipError)
    bool failed_ = false;
};

} // namespace qdcodec
