// Encoder input stage: rate conversion of one input frame to 160 samples at 8 kHz, the analysis
// buffer and its fixed high-pass filter.
#pragma once

#include <array>
#include <cstdint>

#include "CodecParams.h"
#include "HighPassFilter_FLP.h"

namespace qdcodec {

constexpr int kAnalysisHistory = 65;                                  // samples kept from earlier frames
constexpr int kAnalysisBufferSize = kAnalysisHistory + kFrameSamples; // 225

// Input samples per frame for a supported rate, or 0.
int InputSamplesPerFrame(int sampleRate);

class FrontEnd {
public:
    // Zeroes every buffer and clears the first-frame flag; false for an unsupported rate.
    bool Init(int sampleRate);

    // I: input[InputSamplesPerFrame], 16-bit. O: out[160], about +-1, at 8 kHz.
    void ConvertRate(const int16_t* input, float* out);

    // Converts one input frame into positions 65..224 of the analysis buffer and high-pass filters it.
    void ProcessFrame(const int16_t* input);

    // Moves positions 160..224 of the analysis buffer to 0..64, after the frame has been coded.
    void ShiftAnalysisBuffer();

    const float* AnalysisBuffer() const { return analysis_.data(); }
    int StreamHistoryLength() const { return interpTaps_; }

private:
    int inputSamples_ = 0;
    int prefilterTaps_ = 0;
    int factor_ = 0;
    int interpTaps_ = 0;
    const float* prefilter_ = nullptr;
    std::array<float, 65> interp_{};
    std::array<int16_t, 1024> inputHistory_{};
    std::array<float, 1024> prefiltered_{};
    std::array<float, 2048> stream_{};
    std::array<float, kAnalysisBufferSize> analysis_{};
    HighPassFilter highPass_;
    bool firstFrameDone_ = false;
};

} // namespace qdcodec
