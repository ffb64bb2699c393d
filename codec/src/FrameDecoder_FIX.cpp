#include "FrameDecoder_FIX.h"

#include <algorithm>

#include "FramePacking.h"

namespace qdcodec {
namespace {

constexpr int N = kSubframeSamples;
constexpr int kHistory = 146;

}  // namespace

bool SynthesisFilterQ12(const int16_t* ex, const LpcVectorQ12& c_Q12, int16_t* y,
                        std::array<int16_t, kLpcOrder>& mem)
{
    std::array<int16_t, kLpcOrder> state = mem;
    for (int n = 0; n < N; ++n) {
        int64_t sum = 0;
        for (int i = 0; i < kLpcOrder; ++i) sum += static_cast<int64_t>(c_Q12[i]) * state[i];
        const int64_t out = ex[n] - ((sum + 2048) >> 12);
        if (out > INT16_MAX || out < INT16_MIN) {
            std::fill(y, y + N, int16_t{0});
            mem.fill(0);
            return false;
        }
        std::copy_backward(state.begin(), state.end() - 1, state.end());
        state[0] = static_cast<int16_t>(out);
        y[n] = state[0];
    }
    mem = state;
    return true;
}

void FrameDecoder::Reset()
{
    lost_ = 0;
    firstFrame_ = true;
    sets_ = {};
    previous_ = 0;
    pitchHistory_.fill(0);
    synthMem_.fill(0);
}

int FrameDecoder::DecodeFrames(const uint8_t* data, int frames, int16_t* output, CFrameMask mask)
{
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

void FrameDecoder::PrepareFrame(const uint8_t* frame, std::array<LpcVectorQ12, kSubframes>& c,
                                std::array<int32_t, kSubframes>& rs,
                                std::array<SubframeParams, kSubframes>& subs)
{
    CodecParams params;
    UnpackFrame(frame, params);

    const CoefficientSet& p = sets_[previous_];
    CoefficientSet& q = sets_[1 - previous_];
    q.energy_Q12 = tables_->energy_Q12[2 * params[kParamEnergy]];
    for (int i = 0; i < kLpcOrder; ++i) {
        q.k_Q12[i] = tables_->reflection_Q12[i][2 * params[kParamK1 + i]];
    }
    StepUpQ12(q.k_Q12, q.a_Q12);

    const int32_t em = static_cast<int32_t>(SqrtQ(static_cast<int64_t>(p.energy_Q12) * q.energy_Q12,
                                                  tables_->sqrt_Q10) >> 12);
    const CoefficientSet& larger = q.energy_Q12 > p.energy_Q12 ? q : p;
    const CoefficientSet& other = &larger == &p ? q : p;

    struct Row {
        int wFirst;
        const CoefficientSet* first;
        const CoefficientSet* second;
        int32_t energy;
        const CoefficientSet* fallback;
    };
    const Row rows[3] = {
        {3, &p, &q, p.energy_Q12, &p},
        {2, &larger, &other, em, &larger},
        {1, &p, &q, q.energy_Q12, &q},
    };
    for (int s = 0; s < 3; ++s) {
        const Row& row = rows[s];
        for (int j = 0; j < kLpcOrder; ++j) {
            c[s][j] = (row.wFirst * row.first->a_Q12[j] + (4 - row.wFirst) * row.second->a_Q12[j]) >> 2;
        }
        LpcVectorQ12 k;
        if (StepDownQ12(c[s], k)) {
            c[s] = row.fallback->a_Q12;
            rs[s] = ResidualEnergyQ(row.energy, row.fallback->k_Q12, tables_->sqrt_Q10);
        } else {
            rs[s] = ResidualEnergyQ(row.energy, k, tables_->sqrt_Q10);
        }
    }
    c[3] = q.a_Q12;
    rs[3] = ResidualEnergyQ(q.energy_Q12, q.k_Q12, tables_->sqrt_Q10);

    for (int s = 0; s < kSubframes; ++s) {
        subs[s] = {params[ParamLag(s)], params[ParamCode1(s)], params[ParamCode2(s)], params[ParamGain(s)]};
    }
}

void FrameDecoder::DecodeOneFrame(const uint8_t* frame, int16_t* output)
{
    DecodeConcealedFrame(frame, 0, output);
}

void FrameDecoder::DecodeConcealedFrame(const uint8_t* frame, int lost, int16_t* output)
{
    std::array<LpcVectorQ12, kSubframes> c;
    std::array<int32_t, kSubframes> rs;
    std::array<SubframeParams, kSubframes> subs;
    PrepareFrame(frame, c, rs, subs);
    for (int s = 0; s < kSubframes; ++s) {
        for (int run = 0; run <= lost; ++run) {
            SynthesizeSubframe(c[s], rs[s], subs[s], output);
            output += N;
        }
    }
    previous_ = 1 - previous_;
}

void FrameDecoder::SynthesizeSubframe(const LpcVectorQ12& c_Q12, int32_t rs, const SubframeParams& sub,
                                      int16_t* output)
{
    if (firstFrame_) {
        synthMem_.fill(0);
        firstFrame_ = false;
    }
    const int lag = sub.lag != 0 ? sub.lag + kLagIndexOffset : 0;

    int16_t b[N] = {};
    int64_t energyB = 0;
    if (lag > 0) {
        for (int n = 0; n < N; ++n) {
            b[n] = n < lag ? pitchHistory_[kHistory - lag + n] : b[n - lag];
            energyB += static_cast<int32_t>(b[n]) * b[n];
        }
    }
    const int16_t* x1 = tables_->codebook_Q13[0][sub.code1];
    const int16_t* x2 = tables_->codebook_Q13[1][sub.code2];

    const int32_t s1 = Saturate32((static_cast<int64_t>(tables_->codeScale[0][sub.code1] >> 4) * rs) >> 8);
    const int32_t s2 = Saturate32((static_cast<int64_t>(tables_->codeScale[1][sub.code2] >> 4) * rs) >> 8);
    int32_t sp = 0;
    if (lag > 0 && energyB > 0) {
        const int64_t root = SqrtQ(energyB, tables_->sqrt_Q10) >> 8;  // at least 16
        sp = Saturate32(((536870912 / root) * rs) >> 12);
    }

    const int16_t* mantissa = tables_->gainMantissa[sub.gain];
    const int16_t* exponent = tables_->gainExponent[sub.gain];
    auto gain = [&](int term, int32_t scale) {
        return Saturate32((static_cast<int64_t>(mantissa[term]) * scale) >> (exponent[term] + 1));
    };
    const int32_t gp = lag > 0 ? gain(0, sp) : 0;
    const int32_t g1 = gain(1, s1);
    const int32_t g2 = gain(2, s2);

    int16_t ex[N];
    for (int n = 0; n < N; ++n) {
        const int64_t sum = static_cast<int64_t>(gp) * b[n] + static_cast<int64_t>(g2) * x2[n] +
                            static_cast<int64_t>(g1) * x1[n];
        ex[n] = Saturate16((sum + 2048) >> 12);
    }
    std::copy(pitchHistory_.begin() + N, pitchHistory_.end(), pitchHistory_.begin());
    std::copy(ex, ex + N, pitchHistory_.end() - N);

    int16_t y[N];
    SynthesisFilterQ12(ex, c_Q12, y, synthMem_);
    for (int n = 0; n < N; ++n) output[n] = Saturate16(static_cast<int32_t>(y[n]) * 4);
}

}  // namespace qdcodec
