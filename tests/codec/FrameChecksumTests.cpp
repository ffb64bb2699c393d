// The coded frames and the decoded samples of a few fixed inputs, pinned, and the numbers the
// encoder's searches work with. The searches are compiled in several forms (the vector-unit clones of
// the normal build, the four-lane halves of the sanitizer build) that must all give the same frames,
// and the trained tables were made with exactly this encoder's arithmetic: a change of this table
// changes the bit stream or that arithmetic, and the tables need training again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <cstring>
#include <memory>

#include "ExcitationTables.h"
#include "PluginExports.h"
#include "SignalFrames.h"
#include "SpeechCorpus.h"
#include "SpeechDirectories.h"
#include "SpeechEncoder_FLP.h"
#include "SyntheticSpeech.h"
#include "WavFile.h"

namespace {

using qdcodec::kDecodeBlock;
using qdcodec::kFrameBytes;
using qdcodec::kFrameSamples;
constexpr double kSeconds = 2.0;

// 64-bit FNV-1a.
struct Checksum {
    uint64_t value = 0xcbf29ce484222325ull;
    void Add(uint8_t byte) { value = (value ^ byte) * 0x100000001b3ull; }
    void Add(int16_t sample) {
        Add(static_cast<uint8_t>(sample));
        Add(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
    void Add(uint32_t word) {
        for (int i = 0; i < 4; ++i) Add(static_cast<uint8_t>(word >> 8 * i));
    }
    void Add(float number) {
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        Add(bits);
    }
};

// Every number of every subframe's search, bit for bit: the target, the impulse response, the filtered
// vectors, the gain scales and correlations, and what was chosen.
class SearchChecksum : public qdcodec::SubframeObserver {
public:
    void OnSubframe(const qdcodec::SubframeTrace& t) override {
        for (const qdcodec::Vector40* v :
             {&t.target, &t.impulse, &t.pitchFiltered, &t.code1Filtered, &t.code2Filtered}) {
            for (float x : *v) sum.Add(x);
        }
        const qdcodec::GainCorrelations& r = t.corr;
        for (float x : {t.gb, t.g1, t.g2, r.tb, r.t1, r.t2, r.b1, r.b2, r.x12, r.bb, r.x11, r.x22}) sum.Add(x);
        for (int i : {t.lag, t.code1, t.code2, t.gainRow}) sum.Add(static_cast<uint32_t>(i));
    }
    Checksum sum;
};

std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

int Samples(int rate) { return static_cast<int>(kSeconds * rate); }

std::vector<int16_t> Silence(int rate) { return std::vector<int16_t>(static_cast<size_t>(Samples(rate)), 0); }

// Full-scale white noise from a seeded xorshift generator.
std::vector<int16_t> Noise(int rate) {
    std::vector<int16_t> out(static_cast<size_t>(Samples(rate)));
    uint32_t state = 12345;
    for (int16_t& v : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = static_cast<int16_t>(state >> 16);
    }
    return out;
}

// A 150 Hz square wave driven past full scale: the input clips at both rails.
std::vector<int16_t> ClippedSquare(int rate) {
    std::vector<int16_t> out(static_cast<size_t>(Samples(rate)));
    for (size_t n = 0; n < out.size(); ++n) out[n] = (n * 300 / static_cast<size_t>(rate)) % 2 ? INT16_MIN : INT16_MAX;
    return out;
}

// An installed prompt of the first speaker (cmake/Speech.cmake), brought to the rate by linear
// interpolation in integers.
std::vector<int16_t> SpeechPrompt(int rate) {
    const std::string path = qdcodec::SpeechRoot() + "/" + qdcodec::kSpeechLanguages[0].directory + "/hello-world.wav";
    qdcodec::PcmSignal prompt;
    std::string error;
    EXPECT_TRUE(qdcodec::ReadWav(path, prompt, error)) << error;
    EXPECT_EQ(prompt.sampleRate, 8000) << path;
    const std::vector<int16_t>& x = prompt.samples;
    if (x.empty()) return {};
    std::vector<int16_t> out;
    for (int64_t n = 0;; ++n) {
        const int64_t position = n * 8000; // in 1/rate of an input sample
        const size_t i = static_cast<size_t>(position / rate);
        if (i + 1 >= x.size()) break;
        const int64_t f = position % rate;
        out.push_back(static_cast<int16_t>((x[i] * (rate - f) + x[i + 1] * f) / rate));
    }
    return out;
}

std::vector<int16_t> Signal(const std::string& name, int rate) {
    if (name == "silence") return Silence(rate);
    if (name == "noise") return Noise(rate);
    if (name == "sine") return qdcodec::test::Tone(440.0, 12000.0, Samples(rate), rate);
    if (name == "clipped square") return ClippedSquare(rate);
    if (name == "speech prompt") return SpeechPrompt(rate);
    ADD_FAILURE() << "no signal named " << name;
    return {};
}

// Frames lost in the lossy decode: single losses and a run of four across a call's end.
bool Lost(size_t frame) {
    const size_t k = frame % 17;
    return k == 5 || (k >= 11 && k <= 14);
}

struct Case {
    const char* signal; // as Signal() names it
    int rate;
    const char* frames;  // checksum of the coded frames
    const char* search;  // of the encoder's searches (SearchChecksum)
    const char* decoded; // of the decoded samples, every frame present
    const char* lossy;   // of the decoded samples with the frames of Lost() concealed
};

const Case kCases[] = {
    {"silence", 8000, "d342f043fbc9d3c5", "6684ea79da9760b5", "ca662abe6cef6725", "e0b857388ddf8325"},
    {"silence", 11025, "98831987f59264ba", "effdad00ae95c405", "73acf450e0fbe025", "73acf450e0fbe025"},
    {"silence", 44100, "98831987f59264ba", "effdad00ae95c405", "73acf450e0fbe025", "73acf450e0fbe025"},
    {"noise", 8000, "f36230e5888b30b2", "7caca8a039f90b01", "8ef6bd64cc620188", "2515726b298098c5"},
    {"noise", 11025, "ea51feb9cd8ed691", "6945618b9d94fe14", "bf66c39ccb904ac3", "d0113018e1b1087c"},
    {"noise", 44100, "2573e9cc8a648b42", "8c6c02fd1e782be3", "f889640648713e5c", "be65e228c11fe91e"},
    {"sine", 8000, "46de510d94bd327a", "ff697b8d31f8d896", "7280adb6280f239a", "bda4181fd5106479"},
    {"sine", 11025, "f7b6d3e93420072e", "0d81b3695454c132", "308a10dc1ee0cb50", "ec86998f404571e3"},
    {"sine", 44100, "305e0405910b5425", "dab77c193168ee15", "80388df271f7cbd6", "96c430dfefb7e837"},
    {"clipped square", 8000, "51f249abfe55872d", "00c7208a2ea35a28", "337ffdd0fbe0955a", "80199a8e384cd94f"},
    {"clipped square", 11025, "7999c5568014fdec", "171c7c3bd41d1a83", "77af33364f0ff14e", "be60d9c41655282d"},
    {"clipped square", 44100, "30efe8fd05ab3be3", "b37745d33695d768", "ab1b5a6aad85baf1", "51b2efbac6bbbc0a"},
    {"speech prompt", 8000, "79246fb07c02ac7a", "6c28126f48d8ba6e", "7350370dd0f53866", "ee5589cac547b4b7"},
    {"speech prompt", 11025, "0ffd1be3e56c3367", "4b75f2499ecf1785", "d4f1a193bf30002a", "4562dbedbd9e5497"},
    {"speech prompt", 44100, "586ec3986ba155dd", "5104b2fe182a702b", "7a67668a7a04546e", "4bcaab59938d990a"},
};

class FrameChecksums : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(plugin_.Load(QD_DELIVERED_CODEC, error)) << error;
    }

    // Whole input in frames, the last one filled up with zeros.
    std::vector<uint8_t> Encode(const std::vector<int16_t>& input, int rate) {
        int32_t samplesPerFrame = 0, bytesPerFrame = 0;
        EXPECT_EQ(plugin_.initEncoder(rate, 16, &samplesPerFrame, &bytesPerFrame), 0);
        std::vector<uint8_t> frames;
        qdcodec::EncodeFrames(
            static_cast<size_t>(samplesPerFrame), kFrameBytes, qdcodec::ReadFrom(input),
            [this](const int16_t* block, uint8_t* frame) { plugin_.encode(block, frame); },
            [&frames](const uint8_t* frame) {
                frames.insert(frames.end(), frame, frame + kFrameBytes);
                return true;
            });
        plugin_.freeEncoder();
        return frames;
    }

    uint64_t DecodedChecksum(const std::vector<uint8_t>& frames, bool withLosses) {
        const DecoderFormat format = {8000, 16, 1, 0};
        EXPECT_EQ(plugin_.initDecoder(&format), 0);
        const size_t count = frames.size() / kFrameBytes;
        std::vector<int16_t> out((kDecodeBlock + 3) * kFrameSamples);
        Checksum sum;
        for (size_t first = 0; first < count; first += kDecodeBlock) {
            const size_t n = std::min<size_t>(kDecodeBlock, count - first);
            uint32_t mask = 0;
            for (size_t i = 0; i < n; ++i) {
                if (!withLosses || !Lost(first + i)) mask |= 1u << i;
            }
            uint16_t outBytes = 0;
            plugin_.decode(&frames[first * kFrameBytes], static_cast<uint32_t>(n * kFrameBytes), out.data(), &outBytes,
                           mask);
            for (size_t i = 0; i < outBytes / 2u; ++i) sum.Add(out[i]);
        }
        plugin_.freeDecoder();
        return sum.value;
    }

    qdcodec::PluginExports plugin_;
};

// The encoder of the plug-in's own sources, in this build's form, with the searches observed.
uint64_t SearchChecksumOf(const std::vector<int16_t>& input, int rate) {
    auto encoder = std::make_unique<qdcodec::SpeechEncoder>();
    EXPECT_TRUE(encoder->Init(rate, qdcodec::kTrainedTables));
    SearchChecksum observed;
    encoder->SetObserver(&observed);
    qdcodec::EncodeFile(*encoder, input, nullptr);
    return observed.sum.value;
}

TEST_F(FrameChecksums, EveryInputCodesAndDecodesToItsCommittedChecksums) {
    std::string table; // what the table would hold, for the one who changes the bit stream
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.signal) + " at " + std::to_string(c.rate) + " Hz");
        const std::vector<int16_t> input = Signal(c.signal, c.rate);
        ASSERT_GE(input.size(), static_cast<size_t>(c.rate)) << "under a second of input";
        const std::vector<uint8_t> frames = Encode(input, c.rate);
        Checksum coded;
        for (uint8_t byte : frames) coded.Add(byte);
        const std::string framesSum = Hex(coded.value);
        const std::string search = Hex(SearchChecksumOf(input, c.rate));
        const std::string decoded = Hex(DecodedChecksum(frames, false));
        const std::string lossy = Hex(DecodedChecksum(frames, true));
        EXPECT_EQ(framesSum, c.frames);
        EXPECT_EQ(search, c.search);
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(lossy, c.lossy);
        table += "    {\"" + std::string(c.signal) + "\", " + std::to_string(c.rate) + ", \"" + framesSum + "\", \"" +
                 search + "\", \"" + decoded + "\", \"" + lossy + "\"},\n";
    }
    if (HasFailure()) std::printf("the checksums of this build:\n%s", table.c_str());
}

} // namespace
