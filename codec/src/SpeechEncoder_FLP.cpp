/*
 * Encodes speech one frame at a time. The front end fills the analysis buffer. The analyser writes
 * the energy and reflection indexes and builds the four subframe filters, and the search codes
 * each subframe from its own slice of that buffer. All the indexes are then packed into one frame.
 * The buffer shift and EndFrame run last, so the next frame's analysis and interpolation see this
 * frame as the previous one.
 */
#include "SpeechEncoder_FLP.h"

#include "FramePacking.h"
#include "SignalFrames.h"

namespace qdcodec {

bool SpeechEncoder::Init(int sampleRate, const ExcitationTables& tables) {
    // Returns before any member is touched, so a rejected rate leaves the encoder as it was.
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
    // The writer starts at count 0, so each frame's indexes overwrite params_ from its first entry
    // in coding order: analysis first, then the subframes in turn.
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

void EncodeFile(SpeechEncoder& encoder, const std::vector<int16_t>& samples, std::vector<uint8_t>* frames) {
    EncodeFrames(
        static_cast<size_t>(encoder.InputSamplesPerFrame()), kFrameBytes, ReadFrom(samples),
        [&encoder](const int16_t* block, uint8_t* frame) { encoder.EncodeFrame(block, frame); },
        [frames](const uint8_t* frame) {
            // With frames null the frames are coded and dropped; the write never asks the loop to
            // stop.
            if (frames) frames->insert(frames->end(), frame, frame + kFrameBytes);
            return true;
        });
}

} // namespace qdcodec
