// The plug-in as its callers see it: loaded by path, used through the seven exports only.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ExportedNames.h"
#include "qdcodec/CodecExports.h"

#include "SpeechQuality.h"
#include "SyntheticSpeech.h"

namespace {

// Floors of the vowel round trip, fixed by what they mean rather than by what some tables reach. A silent
// output scores exactly 0 dB (its error is the whole signal): above that the decoded waveform carries some
// of the vowels. Without the decoder's offset the error must stay below half the vowels' power (3 dB). An
// encoder and decoder out of step (a lag, codebook or sign apart) fall below both.
constexpr double kVowelSnrDb = 0.0;
constexpr double kVowelSnrWithoutOffsetDb = 3.0;

std::string PluginPath() { return QD_DELIVERED_CODEC; }

// What the plug-in's ELF file says of itself: the notes of its note sections and its soname.
struct ElfFacts {
    struct Note {
        std::string owner;
        uint32_t type;
        std::string description;
    };
    std::vector<Note> notes;
    std::string soname;
};

// False when the file is no 64-bit ELF file or a header points outside it.
bool ReadElfFacts(const std::string& path, ElfFacts& facts) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto at = [&](auto& value, uint64_t offset) {
        if (offset > file.size() || file.size() - offset < sizeof value) return false;
        std::memcpy(&value, file.data() + offset, sizeof value);
        return true;
    };
    Elf64_Ehdr header;
    if (!at(header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return false;
    }
    auto section = [&](uint32_t i, Elf64_Shdr& s) { return at(s, header.e_shoff + uint64_t{i} * header.e_shentsize); };
    for (uint32_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr s;
        // A section without bytes in the file (.bss) may reach past its end.
        if (!section(i, s) || (s.sh_type != SHT_NOBITS && s.sh_offset + s.sh_size > file.size())) return false;
        for (uint64_t p = s.sh_offset; s.sh_type == SHT_NOTE && p + sizeof(Elf64_Nhdr) <= s.sh_offset + s.sh_size;) {
            Elf64_Nhdr n;
            at(n, p);
            const uint64_t name = p + sizeof n, description = name + (n.n_namesz + 3) / 4 * 4;
            if (description + n.n_descsz > file.size() || n.n_namesz == 0) return false;
            facts.notes.push_back({file.substr(name, n.n_namesz - 1), n.n_type, file.substr(description, n.n_descsz)});
            p = description + (n.n_descsz + 3) / 4 * 4;
        }
        Elf64_Shdr strings;
        for (uint64_t p = s.sh_offset; s.sh_type == SHT_DYNAMIC && p + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size;
             p += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            at(d, p);
            if (d.d_tag != DT_SONAME || !section(s.sh_link, strings) || strings.sh_offset + d.d_un.d_val >= file.size())
                continue;
            facts.soname = file.c_str() + strings.sh_offset + d.d_un.d_val;
        }
    }
    return true;
}

class CodecPlugin : public testing::Test {
protected:
    static void SetUpTestSuite() {
        handle = dlopen(PluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loadError = dlerror();
            return; // every test fails in SetUp: a failure here would only skip them
        }
        const char* missing = nullptr;
        if (!plat::BindExports(
                codec.Table(), [](const char* name) { return reinterpret_cast<plat::ExportProc>(dlsym(handle, name)); },
                &missing))
            loadError = std::string("the plug-in lacks ") + missing;
    }

    static void TearDownTestSuite() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(handle, nullptr) << loadError;
        ASSERT_NE(codec.compressionName, nullptr) << loadError; // all seven are bound, or none
    }

    static void StartDecoder() {
        const DecoderFormat format = {8000, 16, 1, 0};
        ASSERT_EQ(codec.initDecoder(&format), 0);
    }

    // Encodes whole frames of `signal` at `rate` (the tail is dropped).
    static std::vector<uint8_t> EncodeSignal(const std::vector<int16_t>& signal, int rate) {
        int32_t samples = 0, bytes = 0;
        EXPECT_EQ(codec.initEncoder(rate, 16, &samples, &bytes), 0);
        std::vector<uint8_t> frames;
        uint8_t frame[20];
        for (size_t i = 0; i + samples <= signal.size(); i += samples) {
            EXPECT_EQ(codec.encode(&signal[i], frame), 0);
            frames.insert(frames.end(), frame, frame + 20);
        }
        codec.freeEncoder();
        return frames;
    }

    // Decodes frames in calls of up to 12, every frame present.
    static std::vector<int16_t> DecodeFrames(const std::vector<uint8_t>& frames) {
        StartDecoder();
        std::vector<int16_t> out;
        std::vector<int16_t> buffer((12 + 3) * 160);
        for (size_t i = 0; i < frames.size(); i += 12 * 20) {
            const uint32_t length = static_cast<uint32_t>(std::min<size_t>(12 * 20, frames.size() - i));
            uint16_t outBytes = 0;
            EXPECT_EQ(codec.decode(&frames[i], length, buffer.data(), &outBytes, 0xFFFFFFFF), 0);
            out.insert(out.end(), buffer.begin(), buffer.begin() + outBytes / 2);
        }
        return out;
    }

    static inline void* handle = nullptr;
    static inline std::string loadError;
    static inline qdcodec::CodecExports codec;
};

TEST_F(CodecPlugin, ExportsExactlyTheSevenFunctions) {
    std::set<std::string> names;
    std::string error;
    ASSERT_TRUE(ExportedNames(PluginPath(), names, error)) << error;
    const std::set<std::string> expected = {"Compression_Name", "InitEncoder", "Encode",     "FreeEncoder",
                                            "InitDecoder",      "Decode",      "FreeDecoder"};
    EXPECT_EQ(names, expected);
}

// The version facts travel in a note of the file (readelf -n), and the plug-in is still known to the
// loader by its module name, whatever its file is called.
TEST_F(CodecPlugin, CarriesItsVersionFactsAndItsModuleName) {
    ElfFacts facts;
    ASSERT_TRUE(ReadElfFacts(PluginPath(), facts));
    EXPECT_EQ(facts.soname, "qd32lpcJ");
    // NUL-terminated name=value texts.
    constexpr char kFacts[] = "FileVersion=2.1.0.0\0ProductVersion=2.1.0.0\0Bandwidth=14400";
    const std::string expected(kFacts, sizeof kFacts);
    int found = 0;
    for (const ElfFacts::Note& note : facts.notes) {
        if (note.owner != "Quendel") continue;
        ++found;
        EXPECT_EQ(note.type, uint32_t{NT_VERSION});
        EXPECT_EQ(note.description, expected);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(CodecPlugin, CompressionNameWritesTheFullFlavorAndTheName) {
    int32_t flavor = static_cast<int32_t>(0xDEAD0000);
    char name[260];
    std::fill(std::begin(name), std::end(name), 'x');
    codec.compressionName(&flavor, name);
    EXPECT_EQ(flavor, 1);
    EXPECT_STREQ(name, "Quendel 14.4");
}

TEST_F(CodecPlugin, InitEncoderRates) {
    struct Case {
        int32_t rate;
        int32_t bits;
        int32_t result;
        int32_t samples;
    };
    const Case cases[] = {{8000, 16, 0, 160},  {8000, 8, 0, 160},   {11025, 16, 0, 220}, {22050, 16, 0, 440},
                          {44100, 16, 0, 880}, {16000, 16, -1, -7}, {0, 16, -1, -7},     {48000, 16, -1, -7}};
    for (const Case& c : cases) {
        int32_t samples = -7, bytes = -7;
        EXPECT_EQ(codec.initEncoder(c.rate, c.bits, &samples, &bytes), c.result) << c.rate;
        EXPECT_EQ(samples, c.samples) << c.rate;
        EXPECT_EQ(bytes, c.result == 0 ? 20 : -7) << c.rate;
        codec.freeEncoder();
    }
}

TEST_F(CodecPlugin, InitDecoderTakesOnly8000HzMono16Bit) {
    const DecoderFormat cases[] = {
        {8000, 16, 1, 0}, {8000, 16, 1, 77}, {11025, 16, 1, 0}, {8000, 8, 1, 0}, {8000, 16, 2, 0}};
    const int32_t results[] = {0, 0, -1, -1, -1};
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(codec.initDecoder(&cases[i]), results[i]) << i;
}

TEST_F(CodecPlugin, DecodeCountsWholeFramesOfTheLow16BitsOfTheLength) {
    struct Case {
        uint32_t length;
        uint16_t outBytes;
    };
    const Case cases[] = {{45, 2 * 320}, {19, 0}, {0, 0}, {0x10000u + 40, 2 * 320}, {0xFFFF0000u, 0}};
    std::vector<uint8_t> data(100, 0x3C);
    std::vector<int16_t> out((5 + 3) * 160);
    for (const Case& c : cases) {
        StartDecoder();
        uint16_t outBytes = 0xBEEF;
        EXPECT_EQ(codec.decode(data.data(), c.length, out.data(), &outBytes, 0xFFFFFFFF), 0);
        EXPECT_EQ(outBytes, c.outBytes) << c.length;
    }
}

TEST_F(CodecPlugin, SameInputAfterANewInitEncoderGivesTheSameFrames) {
    for (int rate : {8000, 11025, 22050, 44100}) {
        SCOPED_TRACE(rate);
        const int n = rate / 50 * 10;
        auto signal = qdcodec::test::Chirp(200.0, 3000.0, 9000.0, n, rate);
        const auto noise = qdcodec::test::NoiseBursts(3000.0, n, 4);
        for (int i = 0; i < n; ++i) signal[i] = qdcodec::test::Clip16(signal[i] + noise[i]);
        const auto first = EncodeSignal(signal, rate);
        const auto second = EncodeSignal(signal, rate);
        EXPECT_EQ(first, second);
        EXPECT_FALSE(first.empty());
    }
}

TEST_F(CodecPlugin, InterleavedEncodeAndDecodeEqualsDecodeAfterEncode) {
    const auto vowels = qdcodec::test::VowelSequence();
    const auto frames = EncodeSignal(vowels, 8000);
    const auto afterwards = DecodeFrames(frames);

    int32_t samples = 0, bytes = 0;
    ASSERT_EQ(codec.initEncoder(8000, 16, &samples, &bytes), 0);
    StartDecoder();
    std::vector<int16_t> interleaved;
    uint8_t frame[20];
    int16_t out[4 * 160];
    for (size_t i = 0; i + 160 <= vowels.size(); i += 160) {
        codec.encode(&vowels[i], frame);
        uint16_t outBytes = 0;
        codec.decode(frame, 20, out, &outBytes, 0xFFFFFFFF);
        interleaved.insert(interleaved.end(), out, out + outBytes / 2);
    }
    codec.freeEncoder();
    EXPECT_EQ(interleaved, afterwards);
}

TEST_F(CodecPlugin, InitDecoderRestartsFromACleanState) {
    const auto frames = EncodeSignal(qdcodec::test::VowelSequence(), 8000);
    const std::vector<uint8_t> tail(frames.end() - 12 * 20, frames.end());
    const auto fresh = DecodeFrames(tail);
    DecodeFrames(std::vector<uint8_t>(frames.begin(), frames.begin() + 40 * 20));
    std::vector<int16_t> out(15 * 160);
    uint16_t outBytes = 0;
    codec.decode(frames.data(), 40, out.data(), &outBytes, 0); // two lost frames carried into the next call
    EXPECT_EQ(DecodeFrames(tail), fresh);
}

TEST_F(CodecPlugin, RepeatedEncoderStartsLeaveNothingBehind) {
    // Run under the sanitizer build, a leak here fails the test binary.
    const std::vector<int16_t> frame(880, 1000);
    for (int i = 0; i < 3; ++i) {
        int32_t samples = 0, bytes = 0;
        ASSERT_EQ(codec.initEncoder(44100, 16, &samples, &bytes), 0);
        uint8_t out[20];
        codec.encode(frame.data(), out);
        codec.freeEncoder();
    }
    codec.freeEncoder(); // a second release is harmless
}

TEST_F(CodecPlugin, OnlyTheUnstableWarningIsEverPrinted) {
    std::vector<int16_t> tones;
    for (double hz : {300.0, 1000.0, 2900.0}) {
        const auto t = qdcodec::test::Tone(hz, 20000.0, 160 * 20);
        tones.insert(tones.end(), t.begin(), t.end());
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto frames = EncodeSignal(tones, 8000);
    DecodeFrames(frames);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    size_t pos = 0;
    while (pos < err.size()) {
        const size_t end = err.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        int frame = 0;
        char rest = 0;
        EXPECT_EQ(std::sscanf(err.substr(pos, end - pos).c_str(), "WARNING FROM FLATV: k's unstable in frame %d%c",
                              &frame, &rest),
                  1)
            << err.substr(pos, end - pos);
        EXPECT_GE(frame, 1);
        pos = end + 1;
    }
}

// Speech-like input survives a round trip: vowels /a/ /i/ /u/ at two pitches. Steady vowels are
// the decoder's hardest case: its truncating excitation shift leaves a small negative offset in
// every sample, a pitch gain near one piles it up in the pitch history, and the vowels' filters
// pass it on as an offset of thousands. So the waveform is also compared with that offset taken
// out of both signals by a DC-blocking filter (a pole at 0.99).
TEST_F(CodecPlugin, SyntheticVowelsRoundTripSegmentalSnr) {
    const auto vowels = qdcodec::test::VowelSequence();
    const auto decoded = DecodeFrames(EncodeSignal(vowels, 8000));
    ASSERT_EQ(decoded.size(), vowels.size());
    const auto reference = qdcodec::HighPassReference(vowels);
    const auto result = qdcodec::SegmentalSnr(reference, decoded);
    EXPECT_GT(result.segments, 100);
    EXPECT_GT(result.Mean(), kVowelSnrDb);

    auto blockDc = [](std::vector<int16_t> x) {
        double previous = 0.0, output = 0.0;
        for (int16_t& v : x) {
            output = v - previous + 0.99 * output;
            previous = v;
            v = qdcodec::test::Clip16(output);
        }
        return x;
    };
    EXPECT_GT(qdcodec::SegmentalSnr(blockDc(reference), blockDc(decoded)).Mean(), kVowelSnrWithoutOffsetDb);

    // Each vowel stays recognisable: its decoded spectrum is nearer to its own input than to the other two
    // vowels at the same pitch. Silence or a missing excitation stage loses this.
    constexpr size_t kVowel = 4000; // 0.5 s each, /a/ /i/ /u/ at 110 Hz, then at 220 Hz
    const auto in = blockDc(reference);
    const auto out = blockDc(decoded);
    auto steady = [&](const std::vector<int16_t>& x, size_t vowel, int delay) {
        const auto from = x.begin() + static_cast<std::ptrdiff_t>(vowel * kVowel + 800 + delay);
        return std::vector<int16_t>(from, from + kVowel - 1000); // without the onset and the change
    };
    for (size_t v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const auto heard = steady(out, v, qdcodec::kCodecDelay8k);
        const double own = qdcodec::LogSpectralDistance(steady(in, v, 0), heard, 0).Mean();
        for (size_t other = v / 3 * 3; other < v / 3 * 3 + 3; ++other) {
            if (other == v) continue;
            EXPECT_LT(own, qdcodec::LogSpectralDistance(steady(in, other, 0), heard, 0).Mean()) << other;
        }
    }
}

// Every input rate reaches the decoder at the same level: 20 ms of input per frame, 160 samples out.
// The level is taken about the mean: on steady vowels the decoder's truncating shifts leave an
// offset of thousands in its output whatever the input rate (see the round-trip test above).
TEST_F(CodecPlugin, EveryInputRateKeepsTheLevelOfVowels) {
    auto rms = [](const std::vector<int16_t>& x, size_t skip) {
        const double count = static_cast<double>(x.size() - skip);
        double mean = 0.0;
        for (size_t n = skip; n < x.size(); ++n) mean += x[n];
        mean /= count;
        double e = 0.0;
        for (size_t n = skip; n < x.size(); ++n) e += (x[n] - mean) * (x[n] - mean);
        return std::sqrt(e / count);
    };
    double level8k = 0.0;
    for (int rate : {8000, 11025, 22050, 44100}) {
        SCOPED_TRACE(rate);
        const auto vowels = qdcodec::test::VowelSequence(rate);
        const auto frames = EncodeSignal(vowels, rate);
        const auto decoded = DecodeFrames(frames);
        ASSERT_EQ(decoded.size(), frames.size() / 20 * 160);
        ASSERT_GE(frames.size() / 20, 149u);
        const double level = 20.0 * std::log10(rms(decoded, 800) / rms(vowels, 0));
        if (rate == 8000) {
            level8k = level;
            EXPECT_NEAR(level, 0.0, 3.0);
        }
        // The higher rates lose what lies above 4 kHz; their steeper vowels code a little louder.
        EXPECT_NEAR(level, level8k, 3.0);
    }
}

} // namespace
