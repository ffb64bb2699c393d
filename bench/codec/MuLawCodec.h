// G.711 mu-law at 64 kbit/s: one byte per sample, 20 ms frames. G.711 has no concealment of its own;
// lost frames get pitch-period repetition in the manner of G.711 Appendix I: the last pitch cycle of
// the speech before the gap repeated, faded by a fifth per 10 ms after the first 10 ms (silent after
// 60 ms), and cross-faded into the next good frame over 5 ms.
#pragma once

#include "BenchCodec.h"

namespace qdbench {

class MuLawCodec : public BenchCodec {
public:
    std::string Name() const override { return "G.711 mu-law"; }
    std::string Concealment() const override {
        return "pitch-period repetition (G.711 Appendix I manner): the last pitch cycle repeated, faded after 10 ms, "
               "cross-faded into the next good frame";
    }
    int BitRate() const override { return 64000; }
    bool BeginEncode(int inputRate) override { return inputRate == 8000; }
    int InputSamplesPerFrame() const override { return 160; }
    int FrameBytes() const override { return 160; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override;
    void EndEncode() override {}
    void BeginDecode() override;
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override {}

    static uint8_t Compress(int16_t sample);
    static int16_t Expand(uint8_t code);

private:
    static constexpr int kHistory = 390;                  // 48.75 ms: the longest pitch period and its search window
    static constexpr int kMinPitch = 40, kMaxPitch = 120; // 5 to 15 ms
    void Conceal(int16_t* out);
    void Remember(const int16_t* frame);
    int16_t history_[kHistory] = {};
    int pitch_ = kMinPitch;
    int lostSamples_ = 0; // samples concealed in the current gap
    int phase_ = 0;       // position within the repeated cycle
};

} // namespace qdbench
