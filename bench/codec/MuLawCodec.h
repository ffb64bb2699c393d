// G.711 mu-law at 64 kbit/s: one byte per sample, 20 ms frames; a lost frame is silence.
#pragma once

#include "BenchCodec.h"

namespace qdbench {

class MuLawCodec : public BenchCodec {
public:
    std::string Name() const override { return "G.711 mu-law"; }
    std::string Concealment() const override { return "none: a lost frame is silence"; }
    int BitRate() const override { return 64000; }
    bool BeginEncode(int inputRate) override { return inputRate == 8000; }
    int InputSamplesPerFrame() const override { return 160; }
    int FrameBytes() const override { return 160; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override;
    void EndEncode() override {}
    void BeginDecode() override {}
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override {}

    static uint8_t Compress(int16_t sample);
    static int16_t Expand(uint8_t code);
};

} // namespace qdbench
