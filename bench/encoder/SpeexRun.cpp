/*
 * Reads a mono WAV file in blocks of 4096 samples, brings each block to 8000 Hz when the source
 * has another rate, and hands the Speex narrow-band encoder 160 samples at a time. Each frame's
 * bytes are written back to back into the output file, with no header and no frame lengths.
 * Samples are counted at the source rate, so the seconds returned describe the source, not the
 * resampled stream.
 */
#include "SpeexRun.h"

#include <sndfile.h>
#include <speex/speex.h>
#include <speex/speex_resampler.h>

#include <cstdint>
#include <cstdio>
#include <vector>

double SpeexEncodeFile(const std::string& wavPath, const std::string& outPath) {
    SF_INFO info{};
    SNDFILE* in = sf_open(wavPath.c_str(), SFM_READ, &info);
    if (!in) return -1.0;
    // Only mono is coded. A rate of zero or less would break the resampling ratio and the division
    // at the end, so the file is closed and -1 returned.
    if (info.channels != 1 || info.samplerate <= 0) {
        sf_close(in);
        return -1.0;
    }
    const auto rate = static_cast<spx_uint32_t>(info.samplerate);
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
        sf_close(in);
        return -1.0;
    }
    void* encoder = speex_encoder_init(&speex_nb_mode);
    int quality = 4; // 8 kbit/s
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);
    // To 8000 Hz at quality 1: from 44100 Hz about 90 taps per output, 3.4 kHz cut-off, the cost of the
    // filter this run had before; the voice-call quality (3) takes twice as long as the encoder here.
    int error = 0;
    SpeexResamplerState* resampler = rate == 8000 ? nullptr : speex_resampler_init(1, rate, 8000, 1, &error);

    std::vector<std::int16_t> block(4096);
    std::vector<std::int16_t> narrow;
    std::size_t used = 0;
    std::uint64_t samples = 0;
    char frame[200];
    for (sf_count_t got; (got = sf_read_short(in, block.data(), static_cast<sf_count_t>(block.size()))) > 0;) {
        const auto n = static_cast<std::size_t>(got);
        samples += n;
        if (!resampler) {
            narrow.insert(narrow.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            for (std::size_t taken = 0; taken < n;) {
                const std::size_t start = narrow.size();
                // Room for the output: 4096 samples at 44100 Hz give 4096 * 8000 / 44100 = 743,
                // plus 16 spare, so 759. The next resize trims this to what was written.
                narrow.resize(start + (n - taken) * 8000 / rate + 16);
                auto inLength = static_cast<spx_uint32_t>(n - taken);
                auto outLength = static_cast<spx_uint32_t>(narrow.size() - start);
                speex_resampler_process_int(resampler, 0, &block[taken], &inLength, &narrow[start], &outLength);
                narrow.resize(start + outLength);
                // The resampler sets inLength to the input samples it consumed, so the loop goes
                // on until the whole block is taken.
                taken += inLength;
            }
        }
        // A frame is 160 samples, 20 ms at 8000 Hz. From 759 samples, 4 frames (640) are coded and
        // 119 wait for the next block; a remainder under 160 at the end of the file is never
        // coded.
        for (; narrow.size() - used >= 160; used += 160) {
            speex_bits_reset(&bits);
            speex_encode_int(encoder, narrow.data() + used, &bits);
            const int bytes = speex_bits_write(&bits, frame, sizeof frame);
            std::fwrite(frame, 1, static_cast<std::size_t>(bytes), out);
        }
        // Only the leftover stays, so narrow never grows beyond one block's output plus one
        // partial frame.
        narrow.erase(narrow.begin(), narrow.begin() + static_cast<std::ptrdiff_t>(used));
        used = 0;
    }
    if (resampler) speex_resampler_destroy(resampler);
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    sf_close(in);
    const bool written = std::fclose(out) == 0;
    // For example, 441000 samples at 44100 Hz give 10.0 s. A failed fclose turns the whole run
    // into -1.
    return written ? static_cast<double>(samples) / rate : -1.0;
}
