#include "FrameDecoder_FIX.h"

#include <algorithm>

#include "FramePacking.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;
constexpr int kHistory = 146;

} // namespace

bool SynthesisFilterQ12(const int16_t* ex, const LpcVectorQ12& c_Q12, int16_t* y, std::array<int16_t, kLpcOrder>& mem) {
    // window[kLpcOrder + n] is y[n] and window[kLpcOrder - 1 - i] the memory's y[-1 - i]: each
    // output is stored once, nothing moves per sample.
    int16_t window[kLpcOrder + N];
    for (int i = 0; i < kLpcOrder; ++i) window[kLpcOrder - 1 - i] = mem[i];
    for (int n = 0; n < N; ++n) {
        const int16_t* past = window + kLpcOrder + n - 1;
        // Coefficients of 8.0 or more do not fit 16 bits, and ten products of them with 16-bit
        // outputs can pass 32 bits on the way to a small sum: both kept wide, the sum in 64 bits,
        // where no order of the additions changes it. Oldest tap first: only the last product
        // waits for the newest output.
        int64_t sum = 0;
        for (int i = kLpcOrder - 1; i >= 0; --i) sum += static_cast<int64_t>(c_Q12[i]) * past[-i];
        const int64_t out = ex[n] - (sum >> 12);
        if (out > INT16_MAX || out < INT16_MIN) {
            std::fill(y, y + N, int16_t{0});
            mem.fill(0);
            return false;
        }
        window[kLpcOrder + n] = static_cast<int16_t>(out);
    }
    std::copy(window + kLpcOrder, window + kLpcOrder + N, y);
    for (int i = 0; i < kLpcOrder; ++i) mem[i] = window[kLpcOrder + N - 1 - i];
    return true;
}

void FrameDecoder::Reset() {
    lost_ = 0;
    firstFrame_ = true;
    sets_ = {};
    previous_ = 0;
    pitchHistory_.fill(0);
    synthMem_.fill(0);
}

int FrameDecoder::DecodeFrames(const uint8_t* data, int frames, int16_t* output, CFrameMask mask) {
    frames = std::min(frames, kMaxFramesPerCall);
    if (lost_ > kMaxCarriedLost) lost_ = kMaxCarriedLost;
    if (mask.IsSet(31)) lost_ = 0;

    int samples = 0;
    for (int i = 0; i < frames;) {
        const int run = std::min(mask.RunLength(i), frames - i);
        if (mask.IsSet(i)) {
            int f = i;
            if (lost_ > 0) {
                DecodeConcealedFrame(data + f * kFrameBytes, lost_, output + samples);
                samples += kFrameSamples * (lost_ + 1);
                lost_ = 0;
                ++f;
            }
            for (; f < i + run; ++f) {
                DecodeOneFrame(data + f * kFrameBytes, output + samples);
                samples += kFrameSamples;
            }
        } else {
            lost_ += run;
        }
        i += run;
    }
    return samples;
}

void FrameDecoder::PrepareFrame(const uint8_t* frame, std::array<LpcVectorQ12, kSubframes>& c_Q12,
                                std::array<int32_t, kSubframes>& rs_Q12, std::array<SubframeParams, kSubframes>& subs) {
    CodecParams params;
    UnpackFrame(frame, params);

    const CoefficientSet& p = sets_[previous_];
    CoefficientSet& q = sets_[1 - previous_];
    q.energy_Q12 = tables_->energy_Q12[2 * params[kParamEnergy]];
    for (int i = 0; i < kLpcOrder; ++i) {
        q.k_Q12[i] = tables_->reflection_Q12[i][2 * params[kParamK1 + i]];
    }
    StepUpQ12(q.k_Q12, q.a_Q12);

    const int32_t em_Q12 =
        static_cast<int32_t>(SqrtQ(static_cast<int64_t>(p.energy_Q12) * q.energy_Q12, tables_->sqrt_Q10) >> 12);
    const CoefficientSet& larger = q.energy_Q12 > p.energy_Q12 ? q : p;
    const CoefficientSet& other = &larger == &p ? q : p;

    struct Row {
        int wFirst;
        const CoefficientSet* first;
        const CoefficientSet* second;
        int32_t energy_Q12;
        const CoefficientSet* fallback;
    };
    const Row rows[3] = {
        {3, &p, &q, p.energy_Q12, &p},
        {2, &larger, &other, em_Q12, &larger},
        {1, &p, &q, q.energy_Q12, &q},
    };
    for (int s = 0; s < 3; ++s) {
        const Row& row = rows[s];
        // Kept in 32 bits: a coefficient of 8.0 or more would not survive a 16-bit store.
        for (int j = 0; j < kLpcOrder; ++j) {
            c_Q12[s][j] = (row.wFirst * row.first->a_Q12[j] + (4 - row.wFirst) * row.second->a_Q12[j]) >> 2;
        }
        LpcVectorQ12 k;
        if (StepDownQ12(c_Q12[s], k)) {
            c_Q12[s] = row.fallback->a_Q12;
            rs_Q12[s] = ResidualEnergyQ(row.energy_Q12, row.fallback->k_Q12, tables_->sqrt_Q10);
        } else {
            rs_Q12[s] = ResidualEnergyQ(row.energy_Q12, k, tables_->sqrt_Q10);
        }
    }
    c_Q12[3] = q.a_Q12;
    rs_Q12[3] = ResidualEnergyQ(q.energy_Q12, q.k_Q12, tables_->sqrt_Q10);

    for (int s = 0; s < kSubframes; ++s) {
        subs[s] = {params[ParamLag(s)], params[ParamCode1(s)], params[ParamCode2(s)], params[ParamGain(s)]};
    }
}

void FrameDecoder::DecodeOneFrame(const uint8_t* frame, int16_t* output) { DecodeConcealedFrame(frame, 0, output); }

void FrameDecoder::DecodeConcealedFrame(const uint8_t* frame, int lost, int16_t* output) {
    std::array<LpcVectorQ12, kSubframes> c_Q12;
    std::array<int32_t, kSubframes> rs_Q12;
    std::array<SubframeParams, kSubframes> subs;
    PrepareFrame(frame, c_Q12, rs_Q12, subs);
    for (int s = 0; s < kSubframes; ++s) {
        for (int run = 0; run <= lost; ++run) {
            SynthesizeSubframe(c_Q12[s], rs_Q12[s], subs[s], output);
            output += N;
        }
    }
    previous_ = 1 - previous_;
}

void FrameDecoder::SynthesizeSubframe(const LpcVectorQ12& c_Q12, int32_t rs_Q12, const SubframeParams& sub,
                                      int16_t* output) {
    if (firstFrame_) {
        synthMem_.fill(0);
        firstFrame_ = false;
    }
    const int lag = sub.lag != 0 ? sub.lag + kLagIndexOffset : 0;

    int16_t b_Q13[N] = {};
    int64_t energyB = 0; // 40 squares of 16-bit values need more than 32 bits
    if (lag > 0) {
        for (int n = 0; n < N; ++n) {
            b_Q13[n] = n < lag ? pitchHistory_[kHistory - lag + n] : b_Q13[n - lag];
            energyB += static_cast<int32_t>(b_Q13[n]) * b_Q13[n];
        }
    }
    const int16_t* x1_Q13 = tables_->codebook_Q13[0][sub.code1];
    const int16_t* x2_Q13 = tables_->codebook_Q13[1][sub.code2];

    // Each vector's share of the residual-energy term, Q12. These products and the gains below
    // pass 32 bits (a quiet pitch history at an onset makes 2^29 / root up to 2^25): formed in 64
    // bits and saturated to 32, so that an extreme gain stays extreme instead of wrapping.
    const int32_t s1_Q12 = Saturate32((static_cast<int64_t>(tables_->codeScale[0][sub.code1] >> 4) * rs_Q12) >> 8);
    const int32_t s2_Q12 = Saturate32((static_cast<int64_t>(tables_->codeScale[1][sub.code2] >> 4) * rs_Q12) >> 8);
    int32_t sp_Q12 = 0;
    if (lag > 0 && energyB > 0) {
        const int64_t root = SqrtQ(energyB, tables_->sqrt_Q10) >> 8; // at least 16
        sp_Q12 = Saturate32(((536870912 / root) * rs_Q12) >> 12);
    }

    const int16_t* mantissa = tables_->gainMantissa[sub.gain];
    const int16_t* exponent = tables_->gainExponent[sub.gain];
    auto gain = [&](int term, int32_t scale_Q12) {
        return Saturate32((static_cast<int64_t>(mantissa[term]) * scale_Q12) >> (exponent[term] + 1));
    };
    const int32_t gp_Q12 = lag > 0 ? gain(0, sp_Q12) : 0;
    const int32_t g1_Q12 = gain(1, s1_Q12);
    const int32_t g2_Q12 = gain(2, s2_Q12);

    int16_t ex_Q13[N];
    for (int n = 0; n < N; ++n) {
        // 32-bit gains times 16-bit samples: 64-bit products.
        const int64_t sum = static_cast<int64_t>(gp_Q12) * b_Q13[n] + static_cast<int64_t>(g2_Q12) * x2_Q13[n] +
                            static_cast<int64_t>(g1_Q12) * x1_Q13[n];
        // Saturated rather than wrapped: a wrapped sample would flip its sign, a click that the
        // pitch history would then repeat.
        ex_Q13[n] = Saturate16(sum >> 12);
    }
    std::copy(pitchHistory_.begin() + N, pitchHistory_.end(), pitchHistory_.begin());
    std::copy(ex_Q13, ex_Q13 + N, pitchHistory_.end() - N);

    int16_t y[N];
    SynthesisFilterQ12(ex_Q13, c_Q12, y, synthMem_);
    for (int n = 0; n < N; ++n) output[n] = Saturate16(static_cast<int32_t>(y[n]) * 4);
}

} // namespace qdcodec
