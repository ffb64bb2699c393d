// Integer frame decoder with lost-frame concealment: 160 samples at 8000 Hz per 20-byte frame.
#pragma once

#include <array>
#include <cstdint>

#include "CFrameMask.h"
#include "CodecParams.h"
#include "DecoderTables_FIX.h"
#include "LpcMath_FIX.h"

namespace qdcodec {

constexpr int kMaxFramesPerCall = CFrameMask::kBits; // one mask bit per frame
constexpr int kMaxCarriedLost = 3;

class FrameDecoder {
public:
    explicit FrameDecoder(const DecoderTables& tables) : tables_(&tables) {}

    // Resets the whole state: no lost frames, zero sets and pitch history, first-frame flag set.
    void Reset();

    // I: data[frames * 20], mask. O: output, at most (min(frames, 32) + 3) * 160 samples.
    // Result: samples written. Frames beyond the 32nd are not decoded.
    int DecodeFrames(const uint8_t* data, int frames, int16_t* output, CFrameMask mask);

    // I: frame[20]. O: output[160].
    void DecodeOneFrame(const uint8_t* frame, int16_t* output);

    // I: frame[20], lost frames before it. O: output[160 * (lost + 1)].
    void DecodeConcealedFrame(const uint8_t* frame, int lost, int16_t* output);

    int LostFrames() const { return lost_; }

    struct CoefficientSet {
        int32_t energy_Q12 = 0;
        LpcVectorQ12 k_Q12{};
        LpcVectorQ12 a_Q12{};
    };

    struct SubframeParams {
        int lag = 0; // index: 0 = no pitch, else lag index + 19
        int code1 = 0;
        int code2 = 0;
        int gain = 0;
    };

    // One subframe's excitation and synthesis; O: output[40].
    void SynthesizeSubframe(const LpcVectorQ12& c_Q12, int32_t rs_Q12, const SubframeParams& sub, int16_t* output);

    const std::array<int16_t, 146>& PitchHistory() const { return pitchHistory_; }
    std::array<int16_t, 146>& PitchHistory() { return pitchHistory_; }

private:
    // Steps 1 to 5: dequantised current set, subframe filters and residual-energy terms.
    void PrepareFrame(const uint8_t* frame, std::array<LpcVectorQ12, kSubframes>& c_Q12,
                      std::array<int32_t, kSubframes>& rs_Q12, std::array<SubframeParams, kSubframes>& subs);

    const DecoderTables* tables_;
    int lost_ = 0;
    bool firstFrame_ = true;
    std::array<CoefficientSet, 2> sets_{};
    int previous_ = 0;
    std::array<int16_t, 146> pitchHistory_{};
    std::array<int16_t, kLpcOrder> synthMem_{}; // [0] newest output
};

// y[n] = ex[n] - (sum c_i y[n-i]) >> 12 from mem (mem[0] = y[-1]). Result false on a value outside
// 16 bits: then y is all zeros and mem cleared; otherwise mem holds y[39..30].
bool SynthesisFilterQ12(const int16_t* ex, const LpcVectorQ12& c_Q12, int16_t* y, std::array<int16_t, kLpcOrder>& mem);

} // namespace qdcodec
