/*
 * Builds source audio and compressed clips for engine-run tests, then reads finished destinations
 * back and measures coded audio against its source. Generated signals become file bytes by way of
 * the WAV and AU builders from the fixtures. WriteClip and ReadClip go through the clip library,
 * and ReadClip also scans the raw file bytes to find the version-4 chunk table. The codec helpers
 * and the level measures each work on whole buffers. No state is shared, so calls may come in any
 * order.
 */
#include "RunFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "ClipWriting.h"
#include "Fixtures.h"
#include "SourceTest.h"
#include "codecs/CodecDll.h"
#include "qdclip/ByteOrder.h"
#include "qdclip/ClipFile.h"

namespace {

// Takes the sign, clamps and biases the magnitude, and finds the exponent as the top set bit from
// 0x4000 down to 0x80. The next four bits form the mantissa, and the whole byte is inverted. For
// example, sample 0 biases to 132, the search reaches exponent 0, the mantissa is (132 >> 3) &
// 0x0F = 0, and the result is ~0 = 0xFF.
std::uint8_t MuLaw(std::int16_t sample) {
    // G.711 mu-law compression, the inverse of the source's expansion.
    constexpr int kBias = 0x84;
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0) value = -value;
    // 32635 + 132 = 32767, so the biased value never exceeds 15 bits.
    value = std::min(value, 32635) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

} // namespace

std::vector<std::int16_t> BuzzSignal(std::size_t n, std::uint32_t rate) {
    std::vector<std::int16_t> out(n);
    const double pi = std::acos(-1.0);
    const double fs = static_cast<double>(rate);
    // Two resonators excited by a pulse train.
    auto coefficients = [&](double f, double bw, double& a1, double& a2) {
        // A two-pole resonator at f with bandwidth bw has pole radius r. At 8000 Hz with bw 110, r
        // = exp(-0.0432), about 0.958.
        const double r = std::exp(-pi * bw / fs);
        a1 = 2.0 * r * std::cos(2.0 * pi * f / fs);
        a2 = -r * r;
    };
    double a1, a2, b1, b2;
    coefficients(700.0, 110.0, a1, a2);
    coefficients(1200.0, 140.0, b1, b2);
    double y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    // The pulse spacing is truncated: at 8000 Hz it is 66 samples, about 121 Hz, and at 22050 Hz
    // it is 183.
    const std::size_t period = static_cast<std::size_t>(fs / 120.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double pulse = i % period == 0 ? 1.0 : 0.0;
        // The first resonator's output excites the second, so both resonances shape every pulse.
        const double y = pulse + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        const double z = y + b1 * z1 + b2 * z2;
        z2 = z1;
        z1 = z;
        // The gain swings between 0.1 and 1.0 at 1.5 Hz, which gives the rising and falling level.
        const double envelope = 0.55 + 0.45 * std::sin(2.0 * pi * static_cast<double>(i) / fs * 1.5);
        out[i] = static_cast<std::int16_t>(std::clamp(z * 300.0 * envelope, -30000.0, 30000.0));
    }
    return out;
}

std::vector<std::int16_t> FrameSteps(std::size_t frames) {
    std::vector<std::int16_t> out;
    for (std::size_t f = 0; f < frames; ++f) {
        // (f * 37) % 200 runs through -100..99 before the shift by 256. Frame 0 gives -25600, and
        // frame 1 gives -63 * 256 = -16128.
        const int step = static_cast<int>((f * 37) % 200) - 100;
        out.insert(out.end(), 160, static_cast<std::int16_t>(step * 256));
    }
    return out;
}

std::vector<std::uint8_t> Wave16(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    return WaveFile(1, 1, rate, 16, Pcm16(samples));
}

std::vector<std::uint8_t> Wave8(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    std::vector<std::uint8_t> data;
    // Offset binary keeps the high byte plus 128, so -32768 becomes 0 and 0 becomes 128.
    for (std::int16_t s : samples) data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
    return WaveFile(1, 1, rate, 8, data);
}

std::vector<std::uint8_t> AuMuLaw(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    std::vector<std::uint8_t> data;
    for (std::int16_t s : samples) data.push_back(MuLaw(s));
    return AuFile(rate, 1, data);
}

std::vector<std::uint8_t> Raw16(const std::vector<std::int16_t>& samples) { return Pcm16(samples); }

void WriteClip(const std::string& path, const ClipDescription& description, std::uint16_t flavor, const char* id,
               const std::vector<std::uint8_t>& data, std::uint32_t granularity) {
    const std::uint16_t version = flavor == 1 ? 3 : 4;
    std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), version));
    ASSERT_TRUE(file);
    file->SetTitle(description.title.c_str());
    file->SetAuthor(description.author.c_str());
    file->SetCopyright(description.copyright.c_str());
    file->SetCodec(flavor, id);
    file->SetGranularity(granularity);
    file->SetFlags(CLIPFLAG_VELLUTO);
    // 8000 Hz in 16.16 fixed point.
    file->SetRateFixed(8000u << 16);
    // 8000 * 120 / 320 = 3000, so the default granularity of 38 gives 114000.
    const std::uint32_t perMinute = 8000u * 120u / 320u * granularity;
    file->SetBytesPerMinute(perMinute);
    file->SetBytesPerMinute2(perMinute);
    file->SetBits(16);
    file->SetChannels(1);
    // Interleaving is set only on version 4 clips, and it is set off.
    if (version == 4) file->SetInterleaved(0);
    ASSERT_NO_FATAL_FAILURE(WriteWholeClip(*file, data));
}

ClipContents ReadClip(const std::string& path) {
    ClipContents clip;
    std::unique_ptr<CClipFile> file(OpenFileForReading(path.c_str()));
    if (!file) return clip;
    clip.opened = true;
    clip.version = file->GetVersion();
    // The zeroed buffer keeps the codec id terminated even if the library writes fewer bytes.
    char id[8] = {};
    file->GetCodec(clip.flavor, id);
    clip.codecId = id;
    clip.granularity = file->GetGranularity();
    clip.rateFixed = file->GetRateFixed();
    clip.bytesPerMinute = file->GetBytesPerMinute();
    clip.bits = file->GetBits();
    clip.channels = file->GetChannels();
    clip.dataLength = file->GetDataLength();
    file->GetInterleaveParams(clip.units, clip.unitBytes, clip.interleaved);
    clip.flags = file->GetFlags();
    char text[260];
    file->GetTitle(text, sizeof text);
    clip.title = text;
    file->GetAuthor(text, sizeof text);
    clip.author = text;
    file->GetCopyright(text, sizeof text);
    clip.copyright = text;
    file->GetStreamTag(text, sizeof text);
    clip.streamTag = text;

    file->SeekToDataStart();
    // A clip shorter than a tenth of a second has no time 0 to seek to: its data start is where it begins.
    std::uint32_t actual = 0;
    if (file->GetDuration() > 0) file->SeekTime(0, actual);
    std::vector<std::uint8_t> piece(4096);
    // Reading stops at dataLength bytes, or earlier on an error or an empty read, so data can come
    // out shorter than dataLength. Callers that need the full length compare the two sizes.
    while (clip.data.size() < clip.dataLength) {
        const std::size_t left = clip.dataLength - clip.data.size();
        // count goes in as the bytes asked for and comes back as the bytes read.
        auto count = static_cast<std::uint32_t>(std::min<std::size_t>(piece.size(), left));
        std::uint32_t tenths = 0;
        if (file->ReadFrameTimed(piece.data(), count, tenths) != CLIPERR_NONE || count == 0) break;
        clip.data.insert(clip.data.end(), piece.begin(), piece.begin() + count);
    }

    if (clip.version >= 4) {
        // The chunk table lies at the end: walk the chunks from offset 8 to it, then read its entries.
        const auto bytes = ReadFileBytes(path);
        // Each chunk is an 8-byte big-endian tag and size followed by its body. The walk begins
        // past the 8-byte file header and stops when a header would run past the file.
        std::size_t at = 8;
        while (at + 8 <= bytes.size()) {
            const std::uint32_t tag = LoadU32BigEndian(bytes.data() + at);
            const std::uint32_t size = LoadU32BigEndian(bytes.data() + at + 4);
            if (tag == kChunkTagTable) {
                // Each entry is a 4-character tag and a big-endian offset. The bounds keep entries
                // inside both the chunk and the file, and only the first table chunk is read.
                for (std::size_t e = at + 8; e + 8 <= at + 8 + size && e + 8 <= bytes.size(); e += 8) {
                    clip.chunkTable.emplace_back(std::string(reinterpret_cast<const char*>(bytes.data() + e), 4),
                                                 LoadU32BigEndian(bytes.data() + e + 4));
                }
                break;
            }
            at += 8 + static_cast<std::size_t>(size);
        }
    }
    return clip;
}

std::vector<std::uint8_t> EncodeAll(CCodecDll& codec, const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    std::vector<std::uint8_t> out;
    std::int32_t in = 0;
    std::int32_t coded = 0;
    if (!codec.InitEncoder(static_cast<std::int32_t>(rate), 16, &in, &coded)) return out;
    // in is the input bytes per block, so 320 bytes gives 160 samples. The padding rounds up to
    // whole blocks: 161 samples become 320, with 159 zeros.
    const auto block = static_cast<std::size_t>(in / 2);
    std::vector<std::int16_t> padded(samples);
    padded.resize((samples.size() + block - 1) / block * block, 0);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(coded));
    for (std::size_t at = 0; at < padded.size(); at += block) {
        codec.Encode(padded.data() + at, frame.data());
        out.insert(out.end(), frame.begin(), frame.end());
    }
    codec.FreeEncoder();
    return out;
}

std::vector<std::int16_t> DecodeAll(CCodecDll& codec, const std::vector<std::uint8_t>& data) {
    std::vector<std::int16_t> out;
    if (!codec.InitDecoder()) return out;
    // Takes the coded bytes per frame from the codec, or 20 when the codec reports none.
    const auto frame = static_cast<std::size_t>(codec.GetOutBlockBytes() > 0 ? codec.GetOutBlockBytes() : 20);
    std::vector<std::int16_t> block(codec.GetDecodeCapacity(static_cast<std::int32_t>(frame)));
    for (std::size_t at = 0; at + frame <= data.size(); at += frame) {
        std::int32_t bytes = 0;
        codec.Decode(data.data() + at, static_cast<std::int32_t>(frame), block.data(), &bytes);
        // Decode reports bytes, and each 16-bit sample is two of them.
        out.insert(out.end(), block.begin(), block.begin() + bytes / 2);
    }
    codec.FreeDecoder();
    return out;
}

double EnvelopeCorrelation(const std::vector<std::int16_t>& x, const std::vector<std::int16_t>& reference,
                           std::uint32_t referenceRate) {
    auto levels = [](const std::vector<std::int16_t>& v, std::size_t frame) {
        std::vector<double> out;
        for (std::size_t at = 0; at + frame <= v.size(); at += frame) {
            double mean = 0.0;
            for (std::size_t i = at; i < at + frame; ++i) mean += v[i];
            mean /= static_cast<double>(frame);
            // Starting the energy at 1 keeps the logarithm finite: a silent 160-sample frame gives
            // 10 * log10(1/160), about -22 dB.
            double e = 1.0;
            for (std::size_t i = at; i < at + frame; ++i) e += (v[i] - mean) * (v[i] - mean);
            out.push_back(10.0 * std::log10(e / static_cast<double>(frame)));
        }
        return out;
    };
    const auto a = levels(x, 160);
    // referenceRate / 50 samples make a 20 ms frame, for example 441 at 22050 Hz, to match the 160
    // samples of x at 8000 Hz.
    const auto b = levels(reference, referenceRate / 50);
    const std::size_t n = std::min(a.size(), b.size());
    // Only the common number of frames is compared, and fewer than three yields 0.
    if (n < 3) return 0.0;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // This is the Pearson correlation of the two level tracks. A track with no variation returns 0
    // instead of dividing by zero.
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

double RelativeLevelDb(const std::vector<std::int16_t>& x, const std::vector<std::int16_t>& reference,
                       std::size_t skip) {
    // Gives the RMS about the mean of the samples from skip on, or 0 when nothing is left.
    auto rms = [skip](const std::vector<std::int16_t>& v) {
        if (v.size() <= skip) return 0.0;
        double mean = 0.0;
        for (std::size_t i = skip; i < v.size(); ++i) mean += v[i];
        mean /= static_cast<double>(v.size() - skip);
        double e = 0.0;
        for (std::size_t i = skip; i < v.size(); ++i) e += (v[i] - mean) * (v[i] - mean);
        return std::sqrt(e / static_cast<double>(v.size() - skip));
    };
    const double a = rms(x);
    const double b = rms(reference);
    // -999 marks an empty or flat input on either side, because no ratio exists then.
    return a > 0 && b > 0 ? 20.0 * std::log10(a / b) : -999.0;
}
