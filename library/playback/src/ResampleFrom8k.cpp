// Interpolation by 11 with an 88-tap polyphase filter (8 taps per phase), then every M-th value kept.
#include "qdclip/ResampleFrom8k.h"

#include <cstring>

namespace {

constexpr int kFactor = 11;
constexpr int kFrame = 160;
constexpr int kStuffed = kFrame * kFactor; // 1760 values at 88 kHz
constexpr int kHistory = 89;
constexpr int kTapsPerPhase = 8;

// h[0..87], Q12; symmetric about h[44] = 4096, and every other h[11k] is 0, so phase 0 passes samples through.
constexpr std::int16_t kTaps_Q12[88] = {
    0,    -7,   -14,  -20,  -24,  -27,  -28,  -26,  -22,  -17,  -9,   0,    41,   79,   114,  140,  157,  163,
    156,  135,  101,  56,   0,    -134, -266, -388, -490, -562, -596, -586, -524, -407, -232, 0,    400,  841,
    1311, 1792, 2268, 2720, 3133, 3490, 3777, 3982, 4096, 3982, 3777, 3490, 3133, 2720, 2268, 1792, 1311, 841,
    400,  0,    -232, -407, -524, -586, -596, -562, -490, -388, -266, -134, 0,    56,   101,  135,  156,  163,
    157,  140,  114,  79,   41,   0,    -9,   -17,  -22,  -26,  -28,  -27,  -24,  -20,  -14,  -7,
};

// x[-89..-1] (the end of the previous frame) followed by the stuffed current frame x[0..1759].
std::int16_t g_work[kHistory + kStuffed];

std::int16_t* X() { return g_work + kHistory; }

int DecimationStep(std::uint32_t rate) {
    switch (rate) {
    case 11025:
        return 8;
    case 22050:
        return 4;
    case 44100:
        return 2;
    default:
        return 0;
    }
}

} // namespace

std::int32_t ResampleFrom8k(std::uint16_t count, const std::int16_t* input, std::uint32_t outputRate,
                            std::uint16_t* outputCount, std::int16_t* output) {
    if (count != kFrame) return -1;
    const int step = DecimationStep(outputRate);
    if (step == 0) return 0;
    *outputCount = static_cast<std::uint16_t>(kStuffed / step);

    std::int16_t* x = X();
    std::memset(x, 0, kStuffed * sizeof *x);
    for (int k = 0; k < kFrame; ++k) x[k * kFactor] = input[k];

    // Only every 11th value is nonzero: each output reads 8 input samples through the phase's taps.
    for (int i = 0; i < kStuffed; i += step) {
        const int phase = i % kFactor;
        const int base = i - phase;
        std::int32_t sum = 0;
        for (int k = 0; k < kTapsPerPhase; ++k) sum += kTaps_Q12[phase + kFactor * k] * x[base - kFactor * k];
        sum >>= 12;
        if (sum > 32767) sum = 32767;
        if (sum < -32768) sum = -32768;
        output[i / step] = static_cast<std::int16_t>(sum);
    }

    std::memmove(g_work, x + kStuffed - kHistory, kHistory * sizeof *x);
    return 0;
}

void ResetResampleHistory() { std::memset(g_work, 0, sizeof g_work); }
