#include "Resample.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qdbench {

std::vector<int16_t> Resample(const std::vector<int16_t>& input, uint32_t inRate, uint32_t outNumerator,
                              uint32_t outDenominator) {
    const auto length = static_cast<size_t>(std::llround(static_cast<double>(input.size()) * outNumerator /
                                                         (static_cast<double>(inRate) * outDenominator)));
    int error = 0;
    // The ratio is exact (in / out = inRate x outDenominator / outNumerator); the rates given beside it
    // set the filter's cut-off.
    const std::unique_ptr<SpeexResamplerState, void (*)(SpeexResamplerState*)> state(
        speex_resampler_init_frac(1, inRate * outDenominator, outNumerator, inRate, outNumerator / outDenominator,
                                  SPEEX_RESAMPLER_QUALITY_MAX, &error),
        speex_resampler_destroy);
    if (!state) return {};
    speex_resampler_skip_zeros(state.get());
    // The input, then zeros for the filter's delay, so that the last input samples come out too.
    std::vector<int16_t> padded = input;
    padded.resize(input.size() + static_cast<size_t>(speex_resampler_get_input_latency(state.get())) + 1, 0);
    std::vector<int16_t> output(length + 1);
    size_t read = 0, written = 0;
    while (read < padded.size() && written < output.size()) {
        spx_uint32_t in = static_cast<spx_uint32_t>(padded.size() - read);
        spx_uint32_t out = static_cast<spx_uint32_t>(output.size() - written);
        speex_resampler_process_int(state.get(), 0, &padded[read], &in, &output[written], &out);
        if (in == 0 && out == 0) break;
        read += in;
        written += out;
    }
    output.resize(std::min(written, length));
    return output;
}

} // namespace qdbench
