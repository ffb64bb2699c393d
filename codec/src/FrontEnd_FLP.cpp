/*
 * Turns 16-bit input at 8000, 11025, 22050 or 44100 Hz into 160-sample frames near 8 kHz for the
 * encoder. Init picks a row of the rate table, expands that row's prefilter and interpolation
 * filter, and clears all state. Each frame, ConvertRate runs the input through the prefilter. For
 * the three higher rates it then zero-stuffs by the row's factor up to 88200 Hz, filters, and
 * keeps every eleventh sample. ProcessFrame writes the result behind the 65 history samples of the
 * analysis buffer and high-pass filters it. ShiftAnalysisBuffer must follow once the frame is
 * coded and before the next ProcessFrame.
 */
#include "FrontEnd_FLP.h"

#include <algorithm>
#include <cstring>

namespace qdcodec {
namespace {

constexpr float kInputScale = 3.05176e-5f; // about 1/32768
constexpr int kDecimation = 11;            // 88200 Hz -> 8018 Hz, taken as 8000

// Symmetric prefilters, given from the first tap to the middle.
constexpr float kHalf8000[] = {0.0f, 1.0f}; // 3 taps: 0, 1, 0
constexpr float kHalf11025[] = {-0.003496f, -0.006611f, 0.011393f, -0.01486f, 0.012129f,  -0.000091f, -0.020398f,
                                0.043251f,  -0.057414f, 0.048671f, -0.0001f,  -0.122502f, 0.604266f};
constexpr float kHalf22050[] = {0.000928f,  -0.006859f, -0.002977f, 0.002921f,  0.00562f,   0.000004f, -0.007534f,
                                -0.005358f, 0.006127f,  0.01133f,   0.000007f,  -0.014696f, -0.01035f, 0.011781f,
                                0.021796f,  0.00001f,   -0.028819f, -0.020718f, 0.024354f,  0.047146f, 0.00001f,
                                -0.07344f,  -0.061331f, 0.092843f,  0.302168f,  0.40001f};
constexpr float kHalf44100[] = {0.002731f,  -0.003847f, -0.003066f, -0.002514f, -0.001567f, -0.000141f, 0.001429f,
                                0.00259f,   0.002819f,  0.001887f,  0.000008f,  -0.00217f,  -0.00378f,  -0.004059f,
                                -0.002696f, -0.000012f, 0.003064f,  0.005311f,  0.005682f,  0.003757f,  0.000014f,
                                -0.004253f, -0.007358f, -0.007859f, -0.005191f, -0.000014f, 0.00589f,   0.010197f,
                                0.01091f,   0.007226f,  0.000015f,  -0.008279f, -0.014415f, -0.015533f, -0.010374f,
                                -0.000016f, 0.012172f,  0.021503f,  0.023582f,  0.016083f,  0.000017f,  -0.020003f,
                                -0.036715f, -0.042276f, -0.030681f, -0.000017f, 0.046412f,  0.100482f,  0.151089f,
                                0.187027f,  0.20002f};

// Taps 32..64 of the 65-tap interpolation prototype (symmetric about tap 32).
constexpr float kInterpHalf[33] = {1.0f,       0.955956f,  0.871305f,  0.752958f,  0.609836f,  0.452218f,  0.291006f,
                                   0.136968f,  0.0f,       -0.074315f, -0.122047f, -0.143968f, -0.142658f, -0.122185f,
                                   -0.087701f, -0.044993f, 0.0f,       0.018076f,  0.031187f,  0.03838f,   0.039458f,
                                   0.034907f,  0.025784f,  0.013572f,  0.0f,       -0.002944f, -0.005178f, -0.006486f,
                                   -0.006778f, -0.006087f, -0.004559f, -0.002431f, 0.0f};

// For every interpolated rate, inputSamples times factor is 1760, which is 160 outputs times the
// decimation of 11. half holds (prefilterTaps + 1) / 2 values, for example 13 for the 26-tap
// filter, whose mirrored halves share no middle tap.
struct RateConstants {
    int rate;
    int inputSamples;
    int prefilterTaps;
    int factor;
    int interpTaps;
    const float* half;
};

constexpr RateConstants kRates[] = {
    {8000, 160, 3, 0, 0, kHalf8000},
    {11025, 220, 26, 8, 65, kHalf11025},
    {22050, 440, 51, 4, 33, kHalf22050},
    {44100, 880, 101, 2, 17, kHalf44100},
};

constexpr int kMaxPrefilterTaps = 101;

// D2 is a vector of two doubles. Load2 goes through memcpy because x - k need not lie on the
// 16-byte alignment of this type.
typedef double D2 __attribute__((vector_size(16)));

inline D2 Load2(const double* p) {
    D2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const RateConstants* FindRate(int sampleRate) {
    for (const auto& r : kRates) {
        if (r.rate == sampleRate) return &r;
    }
    return nullptr;
}

// Full prefilter of `taps` taps from its first half (the middle tap included for odd lengths).
struct Prefilters {
    std::array<float, kMaxPrefilterTaps> taps[4]{};
    Prefilters() {
        for (int r = 0; r < 4; ++r) {
            const int n = kRates[r].prefilterTaps;
            for (int i = 0; i < (n + 1) / 2; ++i) {
                taps[r][i] = kRates[r].half[i];
                taps[r][n - 1 - i] = kRates[r].half[i];
            }
        }
    }
};

const float* PrefilterFor(const RateConstants* rc) {
    // The filters are built on first use. rc - kRates gives the row number, so rc must point into
    // kRates.
    static const Prefilters prefilters;
    return prefilters.taps[rc - kRates].data();
}

} // namespace

int InputSamplesPerFrame(int sampleRate) {
    const RateConstants* rc = FindRate(sampleRate);
    return rc ? rc->inputSamples : 0;
}

bool FrontEnd::Init(int sampleRate) {
    const RateConstants* rc = FindRate(sampleRate);
    if (!rc) return false;
    inputSamples_ = rc->inputSamples;
    prefilterTaps_ = rc->prefilterTaps;
    factor_ = rc->factor;
    interpTaps_ = rc->interpTaps;
    prefilter_ = PrefilterFor(rc);
    interp_.fill(0.0f);
    if (factor_ > 0) {
        // The 33- and 17-tap filters are every second and every fourth prototype tap.
        const int step = 8 / factor_;
        const int middle = interpTaps_ / 2;
        for (int n = 0; n < interpTaps_; ++n) {
            const int distance = n > middle ? n - middle : middle - n;
            interp_[n] = kInterpHalf[distance * step];
        }
    }
    inputHistory_.fill(0);
    prefiltered_.fill(0.0f);
    stream_.fill(0.0f);
    analysis_.fill(0.0f);
    highPass_.Reset();
    firstFrameDone_ = false;
    return true;
}

void FrontEnd::ConvertRate(const int16_t* input, float* out) {
    const int p = prefilterTaps_;
    const int n = inputSamples_;
    // Positions 0 to p - 1 still hold the previous frame's last input samples, so the prefilter
    // runs across frame boundaries.
    std::copy(input, input + n, inputHistory_.begin() + p);
    // Each output still sums its taps one by one in double; four outputs run side by side, two
    // to a vector, so that the long sums overlap instead of waiting on one another.
    double xd[std::tuple_size_v<decltype(inputHistory_)>];
    for (int i = 0; i < p + n; ++i) xd[i] = inputHistory_[i];
    double taps[kMaxPrefilterTaps];
    for (int k = 0; k < p; ++k) taps[k] = prefilter_[k];
    int i = 0;
    // Output i sums taps k = 0 to p - 1 over inputs p + i down to i + 1. lo serves outputs i and i
    // + 1, and hi serves i + 2 and i + 3.
    for (; i + 4 <= n; i += 4) {
        D2 lo{}, hi{};
        const double* x = xd + p + i;
        for (int k = 0; k < p; ++k) {
            const D2 c = {taps[k], taps[k]};
            lo += c * Load2(x - k);
            hi += c * Load2(x - k + 2);
        }
        prefiltered_[i] = kInputScale * static_cast<float>(lo[0]);
        prefiltered_[i + 1] = kInputScale * static_cast<float>(lo[1]);
        prefiltered_[i + 2] = kInputScale * static_cast<float>(hi[0]);
        prefiltered_[i + 3] = kInputScale * static_cast<float>(hi[1]);
    }
    // The four supported frame lengths, 160, 220, 440 and 880, are all multiples of 4, so this
    // tail loop does no work for them.
    for (; i < n; ++i) {
        double sum = 0.0;
        const double* x = xd + p + i;
        for (int k = 0; k < p; ++k) sum += taps[k] * x[-k];
        prefiltered_[i] = kInputScale * static_cast<float>(sum);
    }
    // Keeps the newest p input samples as history for the next frame.
    std::copy(inputHistory_.begin() + n, inputHistory_.begin() + n + p, inputHistory_.begin());

    if (factor_ == 0) {
        std::copy(prefiltered_.begin(), prefiltered_.begin() + kFrameSamples, out);
        return;
    }

    const int l = interpTaps_;
    const int u = factor_;
    // Each prefiltered sample goes to every u-th slot after the l history slots, with zeros
    // between. At 11025 Hz, for example, 220 samples times 8 fill 1760 slots.
    std::fill(stream_.begin() + l, stream_.begin() + l + n * u, 0.0f);
    for (int k = 0; k < n; ++k) {
        stream_[l + k * u] = prefiltered_[k];
    }
    // Four outputs at a time, each summed tap by tap as before.
    static_assert(kFrameSamples % 4 == 0);
    for (int m = 0; m < kFrameSamples; m += 4) {
        double sum[4] = {};
        // Output m + j sums the l stream values ending at slot l + 11(m + j). The last output,
        // 159, ends at slot l + 1749, inside the 1760 new slots.
        const float* s = &stream_[l + kDecimation * m];
        for (int k = 0; k < l; ++k) {
            const double c = interp_[k];
            for (int j = 0; j < 4; ++j) sum[j] += c * s[kDecimation * j - k];
        }
        for (int j = 0; j < 4; ++j) out[m + j] = static_cast<float>(sum[j]);
    }
    // Carries the last l stream values over as the next frame's filter history.
    std::copy(stream_.begin() + n * u, stream_.begin() + n * u + l, stream_.begin());
}

void FrontEnd::ProcessFrame(const int16_t* input) {
    float* x = &analysis_[kAnalysisHistory];
    ConvertRate(input, x);
    if (!firstFrameDone_) {
        highPass_.Reset();
        firstFrameDone_ = true;
    }
    highPass_.Process(x, kFrameSamples);
}

void FrontEnd::ShiftAnalysisBuffer() {
    // Moves the last 65 filtered samples to the front, where they become the history that the next
    // frame's new 160 samples follow.
    std::copy(analysis_.begin() + kFrameSamples, analysis_.end(), analysis_.begin());
}

} // namespace qdcodec
