// A speech codec as the benchmark drives it: frames of 20 ms in, bytes out, and bytes back to
// 8000 Hz speech with some frames lost, each codec concealing losses in its own way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qdbench {

class BenchCodec {
public:
    virtual ~BenchCodec() = default;

    virtual std::string Name() const = 0;
    virtual std::string Concealment() const = 0;
    virtual int BitRate() const = 0;

    // Starts a new encoder at `inputRate`; result false when the codec does not take that rate.
    virtual bool BeginEncode(int inputRate) = 0;
    virtual int InputSamplesPerFrame() const = 0;
    virtual int FrameBytes() const = 0;
    // I: InputSamplesPerFrame() samples. O: FrameBytes() bytes.
    virtual void EncodeFrame(const int16_t* samples, uint8_t* frame) = 0;
    virtual void EndEncode() = 0;

    virtual void BeginDecode() = 0;
    // Decodes `count` frames (at most 12) of which lost[i] marks the missing ones. O: out, room for
    // (count + 3) * 160 samples. Result: samples written.
    virtual int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) = 0;
    virtual void EndDecode() = 0;
};

constexpr int kBlockFrames = 12; // frames per decode call, as the encoder program passes them

} // namespace qdbench
