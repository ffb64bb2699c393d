/*
 * Codes 20 ms of 8 kHz speech as 160 mu-law bytes. Each good decoded frame is appended to a
 * 390-sample history, which stays untouched during a gap while Conceal fills lost frames from it.
 * The first good frame after a gap is blended with the repeated cycle before it joins the history.
 */
#include "MuLawCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qdbench {

// Segment and four mantissa bits of the biased magnitude (14-bit input, bias 33), complemented.
uint8_t MuLawCodec::Compress(int16_t sample) {
    constexpr int kBias = 0x84; // 33 at the 14-bit scale
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0x00;
    value = std::min(std::abs(value), 32635) + kBias;
    int segment = 7;
    // Counts down from segment 7 to the highest set bit: for sample 1000 the biased 1132 first
    // meets mask 0x400, giving segment 3, mantissa (1132 >> 6) & 15 = 1 and code ~0x31 = 0xCE.
    for (int mask = 0x4000; segment > 0 && !(value & mask); mask >>= 1) --segment;
    const int mantissa = (value >> (segment + 3)) & 0x0f;
    return static_cast<uint8_t>(~(sign | segment << 4 | mantissa));
}

int16_t MuLawCodec::Expand(uint8_t code) {
    const int c = ~code & 0xff;
    const int segment = (c >> 4) & 0x07;
    // Rebuilds the step and removes the bias: 0xCE gives (((1 << 3) + 132) << 3) - 132 = 988.
    const int magnitude = ((((c & 0x0f) << 3) + 0x84) << segment) - 0x84;
    return static_cast<int16_t>(c & 0x80 ? -magnitude : magnitude);
}

void MuLawCodec::EncodeFrame(const int16_t* samples, uint8_t* frame) {
    for (int n = 0; n < 160; ++n) frame[n] = Compress(samples[n]);
}

void MuLawCodec::BeginDecode() {
    std::fill(std::begin(history_), std::end(history_), int16_t{0});
    lostSamples_ = 0;
    phase_ = 0;
}

void MuLawCodec::Remember(const int16_t* frame) {
    // Drops the oldest 160 samples, so the history ends at the latest good output.
    std::copy(history_ + 160, history_ + kHistory, history_);
    std::copy(frame, frame + 160, history_ + kHistory - 160);
}

// The pitch period: the lag whose cycle best predicts the last 20 ms (normalised correlation).
static int PitchPeriod(const int16_t* history, int length, int minLag, int maxLag) {
    int best = minLag;
    double bestScore = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double c = 0.0, e = 0.0;
        for (int n = length - 160; n < length; ++n) {
            c += static_cast<double>(history[n]) * history[n - lag];
            e += static_cast<double>(history[n - lag]) * history[n - lag];
        }
        // Zero-energy lags score 0; ties keep the shorter lag, so an all-silent history yields
        // minLag.
        const double score = e > 0.0 ? c / std::sqrt(e) : 0.0;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

void MuLawCodec::Conceal(int16_t* out) {
    // Pitch is chosen once per gap, from the speech just before it.
    if (lostSamples_ == 0) {
        pitch_ = PitchPeriod(history_, kHistory, kMinPitch, kMaxPitch);
        phase_ = 0;
    }
    // Gain stays 1 for the first 80 samples of the gap and then falls linearly: 0.6 at sample 240,
    // 0 from sample 480 on.
    for (int n = 0; n < 160; ++n, ++lostSamples_) {
        // Full level for 10 ms, then a fifth less per 10 ms.
        const double gain = std::clamp(1.0 - 0.2 * (lostSamples_ - 80) / 80.0, 0.0, 1.0);
        const int16_t cycle = history_[kHistory - pitch_ + phase_];
        phase_ = (phase_ + 1) % pitch_;
        out[n] = static_cast<int16_t>(std::lrint(cycle * gain));
    }
}

int MuLawCodec::DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) {
    for (int i = 0; i < count; ++i) {
        int16_t* o = out + 160 * i;
        if (lost[i]) {
            Conceal(o);
            continue;
        }
        for (int n = 0; n < 160; ++n) o[n] = Expand(frames[160 * i + n]);
        if (lostSamples_ > 0) {
            // The repeated cycle fades into the speech that resumes.
            const double fade = std::clamp(1.0 - 0.2 * (lostSamples_ - 80) / 80.0, 0.0, 1.0);
            // Over 5 ms the decoded weight rises from 0.0125 to 0.9875, while the cycle continues
            // from the same phase at the gain the gap ended with.
            for (int n = 0; n < 40; ++n) {
                const double w = (n + 0.5) / 40.0;
                const double cycle = history_[kHistory - pitch_ + phase_] * fade;
                phase_ = (phase_ + 1) % pitch_;
                o[n] = static_cast<int16_t>(std::lrint(w * o[n] + (1.0 - w) * cycle));
            }
            lostSamples_ = 0;
        }
        Remember(o);
    }
    return 160 * count;
}

} // namespace qdbench
