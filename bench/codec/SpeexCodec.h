// Speex narrow band through libspeex, at the quality that gives 8000 bit/s; losses are decoded
// as missing packets (Speex's own concealment), with or without its perceptual enhancement.
#pragma once

#include <speex/speex.h>

#include "BenchCodec.h"

namespace qdbench {

class SpeexCodec : public BenchCodec {
public:
    explicit SpeexCodec(bool enhancement) : enhancement_(enhancement) {}
    ~SpeexCodec() override;

    std::string Name() const override;
    std::string Concealment() const override { return "Speex's own: the decoder called without a packet"; }
    int BitRate() const override { return bitRate_; }
    bool BeginEncode(int inputRate) override;
    int InputSamplesPerFrame() const override { return 160; }
    int FrameBytes() const override { return frameBytes_; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override;
    void EndEncode() override;
    void BeginDecode() override;
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override;

    static constexpr int kQuality = 4; // narrow band mode 4: 8000 bit/s

private:
    bool enhancement_;
    int bitRate_ = 0;
    int frameBytes_ = 20;
    void* encoder_ = nullptr;
    void* decoder_ = nullptr;
    SpeexBits encodeBits_{};
    SpeexBits decodeBits_{};
};

} // namespace qdbench
