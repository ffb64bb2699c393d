// One encoder: front end, analysis, four subframe searches and packing, frame after frame.
#pragma once

#include <cstdint>
#include <vector>

#include "CodecParams.h"
#include "ExcitationSearch_FLP.h"
#include "ExcitationTables.h"
#include "FrontEnd_FLP.h"
#include "LpcAnalysis_FLP.h"

namespace qdcodec {

class SpeechEncoder {
public:
    // False for an unsupported input rate (nothing changed then).
    bool Init(int sampleRate, const ExcitationTables& tables);

    int InputSamplesPerFrame() const { return inputSamples_; }

    // I: InputSamplesPerFrame() samples. O: frame[20].
    void EncodeFrame(const int16_t* samples, uint8_t* frame);

    // The indexes of the last frame coded.
    const CodecParams& LastParams() const { return params_; }

    void SetObserver(SubframeObserver* observer) { search_.SetObserver(observer); }

private:
    int inputSamples_ = 0;
    FrontEnd frontEnd_;
    LpcAnalyzer analyzer_;
    ExcitationSearch search_;
    CodecParams params_{};
};

// Codes the whole of samples (at the rate the encoder was set up for), the last frame filled up with
// zeros; the frames are appended to frames unless it is null.
void EncodeFile(SpeechEncoder& encoder, const std::vector<int16_t>& samples, std::vector<uint8_t>* frames);

} // namespace qdcodec
