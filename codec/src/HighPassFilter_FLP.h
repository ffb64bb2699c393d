// The encoder's fixed fourth-order high-pass filter (zero gain at 0 Hz, 3 dB down near 120 Hz).
#pragma once

#include <array>

namespace qdcodec {

class HighPassFilter {
public:
    void Reset() {
        in_.fill(0.0f);
        out_.fill(0.0f);
    }

    // Filters x[0..count-1] in place, continuing from the last four inputs and outputs.
    void Process(float* x, int count) {
        for (int n = 0; n < count; ++n) {
            const float v = x[n];
            const float y = kB[0] * v + kB[1] * in_[0] + kB[2] * in_[1] + kB[3] * in_[2] + kB[4] * in_[3] -
                            kA[0] * out_[0] - kA[1] * out_[1] - kA[2] * out_[2] - kA[3] * out_[3];
            in_ = {v, in_[0], in_[1], in_[2]};
            out_ = {y, out_[0], out_[1], out_[2]};
            x[n] = y;
        }
    }

private:
    static constexpr float kA[4] = {-3.78284979f, 5.37379122f, -3.39733505f, 0.806448996f};
    static constexpr float kB[5] = {0.898025036f, -3.59010601f, 5.38416243f, -3.59010601f, 0.898024917f};
    std::array<float, 4> in_{};  // x[n-1] .. x[n-4]
    std::array<float, 4> out_{}; // y[n-1] .. y[n-4]
};

} // namespace qdcodec
