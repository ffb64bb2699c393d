#include "SpeexRun.h"

#include <speex/speex.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// A mono 16-bit PCM WAV file: its rate, and the file positioned at its data.
struct WaveInput {
    std::FILE* file = nullptr;
    std::uint32_t rate = 0;
    std::uint32_t bytesLeft = 0;
};

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool OpenWave(const std::string& path, WaveInput& in) {
    in.file = std::fopen(path.c_str(), "rb");
    if (!in.file) return false;
    unsigned char riff[12];
    if (std::fread(riff, 1, 12, in.file) != 12 || std::memcmp(riff, "RIFF", 4) || std::memcmp(riff + 8, "WAVE", 4)) {
        return false;
    }
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, in.file) == 8) {
        const std::uint32_t size = Le32(chunk + 4);
        if (!std::memcmp(chunk, "fmt ", 4)) {
            std::vector<unsigned char> fmt(size);
            if (std::fread(fmt.data(), 1, size, in.file) != size || size < 16) return false;
            if (fmt[0] != 1 || fmt[2] != 1 || fmt[14] != 16) return false; // PCM, mono, 16 bits
            in.rate = Le32(fmt.data() + 4);
        } else if (!std::memcmp(chunk, "data", 4)) {
            in.bytesLeft = size;
            return in.rate != 0;
        } else {
            std::fseek(in.file, static_cast<long>(size + (size & 1)), SEEK_CUR);
        }
    }
    return false;
}

// From rate to 8000 Hz: a windowed-sinc low-pass at 3.6 kHz, one set of taps per output phase (the phases
// repeat every 8000 / gcd(rate, 8000) outputs).
class Downsampler {
public:
    explicit Downsampler(std::uint32_t rate) : m_rate(rate) {
        m_outs = 8000 / std::gcd(rate, 8000u);
        const double ratio = static_cast<double>(rate) / 8000.0;
        const double cutoff = 3600.0 / static_cast<double>(rate);
        m_half = static_cast<int>(std::ceil(8.0 * ratio));
        const double pi = std::acos(-1.0);
        m_taps.resize(static_cast<std::size_t>(m_outs) * (2 * m_half));
        for (std::uint32_t k = 0; k < m_outs; ++k) {
            const double position = static_cast<double>(k) * ratio;
            const double frac = position - std::floor(position);
            double sum = 0.0;
            for (int t = 0; t < 2 * m_half; ++t) {
                const double x = static_cast<double>(t - m_half + 1) - frac;
                const double sinc = x == 0.0 ? 2.0 * cutoff : std::sin(2.0 * pi * cutoff * x) / (pi * x);
                const double window = 0.5 + 0.5 * std::cos(pi * x / static_cast<double>(m_half));
                m_taps[k * (2 * m_half) + static_cast<std::size_t>(t)] = static_cast<float>(sinc * window);
                sum += sinc * window;
            }
            for (int t = 0; t < 2 * m_half; ++t) {
                m_taps[k * (2 * m_half) + static_cast<std::size_t>(t)] /= static_cast<float>(sum);
            }
        }
        m_history.assign(static_cast<std::size_t>(2 * m_half), 0.0f);
    }
    // Appends the outputs that the new samples complete.
    void Push(const std::int16_t* samples, std::size_t n, std::vector<std::int16_t>& out) {
        for (std::size_t i = 0; i < n; ++i) {
            m_history.push_back(samples[i]);
            ++m_consumed;
            const double ratio = static_cast<double>(m_rate) / 8000.0;
            // Output k is centred on input floor(k x ratio): it can be made once that sample and the
            // half-width after it have arrived.
            while (true) {
                const auto centre = static_cast<std::uint64_t>(static_cast<double>(m_produced) * ratio);
                if (centre + static_cast<std::uint64_t>(m_half) + 1 > m_consumed) break;
                const std::size_t phase = m_produced % m_outs;
                const float* taps = &m_taps[phase * (2 * m_half)];
                const std::size_t first = m_history.size() - static_cast<std::size_t>(m_consumed - centre) - m_half + 1;
                float acc = 0.0f;
                for (int t = 0; t < 2 * m_half; ++t) acc += taps[t] * m_history[first + static_cast<std::size_t>(t)];
                out.push_back(static_cast<std::int16_t>(std::lround(std::fmax(-32768.0f, std::fmin(32767.0f, acc)))));
                ++m_produced;
            }
            if (m_history.size() > 8192) m_history.erase(m_history.begin(), m_history.end() - 4 * m_half);
        }
    }

private:
    std::uint32_t m_rate;
    std::uint32_t m_outs = 1;
    int m_half = 8;
    std::vector<float> m_taps;
    std::vector<float> m_history;
    std::uint64_t m_consumed = 0;
    std::uint64_t m_produced = 0;
};

} // namespace

double SpeexEncodeFile(const std::string& wavPath, const std::string& outPath) {
    WaveInput in;
    if (!OpenWave(wavPath, in)) return -1.0;
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) return -1.0;
    void* encoder = speex_encoder_init(&speex_nb_mode);
    int quality = 4; // 8 kbit/s
    speex_encoder_ctl(encoder, SPEEX_SET_QUALITY, &quality);
    SpeexBits bits;
    speex_bits_init(&bits);

    Downsampler down(in.rate);
    std::vector<std::int16_t> block(4096);
    std::vector<std::int16_t> narrow;
    std::size_t used = 0;
    std::uint64_t samples = 0;
    char frame[200];
    while (in.bytesLeft >= 2) {
        const std::size_t want = std::min<std::size_t>(block.size(), in.bytesLeft / 2);
        const std::size_t got = std::fread(block.data(), 2, want, in.file);
        if (got == 0) break;
        in.bytesLeft -= static_cast<std::uint32_t>(2 * got);
        samples += got;
        if (in.rate == 8000) {
            narrow.insert(narrow.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        } else {
            down.Push(block.data(), got, narrow);
        }
        for (; narrow.size() - used >= 160; used += 160) {
            speex_bits_reset(&bits);
            speex_encode_int(encoder, narrow.data() + used, &bits);
            const int n = speex_bits_write(&bits, frame, sizeof frame);
            std::fwrite(frame, 1, static_cast<std::size_t>(n), out);
        }
        narrow.erase(narrow.begin(), narrow.begin() + static_cast<std::ptrdiff_t>(used));
        used = 0;
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    std::fclose(in.file);
    const bool written = std::fclose(out) == 0;
    return written ? static_cast<double>(samples) / in.rate : -1.0;
}
