// GSM 06.10 full rate (13 kbit/s) through libgsm. libgsm has no concealment of its own, so a lost
// frame is substituted as GSM 06.11 suggests: the last good frame is decoded again, and from the
// second loss in a row on its output is muted step by step (-6 dB per frame).
#pragma once

#include <gsm.h>

#include "BenchCodec.h"

namespace qdbench {

class GsmCodec : public BenchCodec {
public:
    ~GsmCodec() override;

    std::string Name() const override { return "GSM 06.10 (13 kbit/s)"; }
    std::string Concealment() const override {
        return "last good frame repeated, muted by 6 dB per further lost frame (GSM 06.11 practice)";
    }
    int BitRate() const override { return 13200; }
    bool BeginEncode(int inputRate) override;
    int InputSamplesPerFrame() const override { return 160; }
    int FrameBytes() const override { return 33; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override;
    void EndEncode() override;
    void BeginDecode() override;
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override;

private:
    gsm encoder_ = nullptr;
    gsm decoder_ = nullptr;
    gsm_byte last_[33] = {};
    bool haveLast_ = false;
    int lostRun_ = 0;
};

} // namespace qdbench
