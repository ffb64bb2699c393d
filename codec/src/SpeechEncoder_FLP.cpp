#include "SpeechEncoder_FLP.h"

#include "FramePacking.h"

namespace qdcodec {

bool SpeechEncoder::Init(int sampleRate, const ExcitationTables& tables) {
    if (qdcodec::InputSamplesPerFrame(sampleRate) == 0) return false;
    inputSamples_ = qdcodec::InputSamplesPerFrame(sampleRate);
    frontEnd_.Init(sampleRate);
    analyzer_.Init();
    search_.Init(tables);
    params_ = {};
    return true;
}

void SpeechEncoder::EncodeFrame(const int16_t* samples, uint8_t* frame) {
    frontEnd_.ProcessFrame(samples);
    ParamWriter writer{params_};
    SubframeFilters filters;
    analyzer_.AnalyzeFrame(frontEnd_.AnalysisBuffer(), writer, filters);
    PitchImpulses impulses;
    PitchImpulseResponses(filters, impulses);
    for (int s = 0; s < kSubframes; ++s) {
        search_.SearchSubframe(frontEnd_.AnalysisBuffer() + s * kSubframeSamples, filters[s], impulses[s], writer);
    }
    PackFrame(params_, frame);
    frontEnd_.ShiftAnalysisBuffer();
    analyzer_.EndFrame();
}

} // namespace qdcodec
