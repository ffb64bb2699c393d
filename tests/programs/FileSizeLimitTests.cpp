// Every program under a file-size limit (ulimit -f), started with SIGXFSZ as a shell leaves it: a write beyond
// the limit is a failed write, as on a full disk. The program says so in its own words, naming the output,
// ends with status 1 and leaves the directory as it found it: no new file, an earlier output as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ClipBytes.h"
#include "ProcessRun.h"
#include "TempDir.h"

namespace {

// Two seconds of a noisy tone at 8000 Hz, mono 16-bit PCM WAV: 32 kB to read, 2 kB once coded.
Bytes SpeechWav() {
    constexpr std::uint32_t kRate = 8000, kSamples = 2 * kRate;
    const auto le = [](Bytes& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    Bytes wav = {'R', 'I', 'F', 'F'};
    le(wav, 36 + 2 * kSamples, 4);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(wav, 16, 4);
    le(wav, 1, 2); // PCM
    le(wav, 1, 2);
    le(wav, kRate, 4);
    le(wav, 2 * kRate, 4);
    le(wav, 2, 2);
    le(wav, 16, 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    le(wav, 2 * kSamples, 4);
    std::uint32_t noise = 1;
    for (std::uint32_t i = 0; i < kSamples; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double sample = 6000.0 * std::sin(i * 0.3) + static_cast<double>(noise >> 20) - 2048.0;
        le(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)), 2);
    }
    return wav;
}

// A finished version-4 clip of some three seconds.
Bytes Clip() {
    V4Clip clip;
    clip.title = "Speech";
    clip.data = Interleave4(Pattern(2 * kInt4Block, 7));
    return Build(clip);
}

const Bytes kEarlier = {'o', 'l', 'd'};

struct LimitedRun {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, Bytes>> files; // before the run, and after it
    std::string err;
};

void PrintTo(const LimitedRun& c, std::ostream* os) { *os << c.name; }

class UnderAFileSizeLimit : public ::testing::TestWithParam<LimitedRun> {};

TEST_P(UnderAFileSizeLimit, AWriteBeyondItFailsAndLeavesNothing) {
    const LimitedRun& c = GetParam();
    // Nothing written at all, and a limit met halfway through the data.
    for (const long limit : {0L, 1000L}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        TempDir dir;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : c.files) {
            dir.Write(name, bytes);
            names.push_back(name);
        }
        ProcessOptions options;
        options.argv0 = std::string(c.program).substr(std::string(c.program).rfind('/') + 1);
        options.directory = dir.Path();
        options.fileSizeLimit = limit;
        const ProcessResult r = RunProcess(c.program, c.args, options);
        EXPECT_EQ(r.status, 1) << r.err;
        // What the program prints goes to a file as well: at 0 not even its message can be kept.
        if (limit > 0) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(dir.List(), names);
        for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.Read(name), bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UnderAFileSizeLimit,
    ::testing::Values(LimitedRun{"Encoder",
                                 QD_ENCODER_PROGRAM,
                                 {"talk.wav"},
                                 {{"talk.qd", kEarlier}, {"talk.wav", SpeechWav()}},
                                 "encoder: Quendel Encoder Error: Could not write file talk.qd.\n"},
                      LimitedRun{"Qdx",
                                 QDX_PROGRAM,
                                 {"-oout.qd", "-tOther", "in.qd"},
                                 {{"in.qd", Clip()}, {"out.qd", kEarlier}},
                                 "qdx: Error encountered: Could not write file out.qd\n"},
                      LimitedRun{"QdxInPlace",
                                 QDX_PROGRAM,
                                 {"-tOther", "in.qd"},
                                 {{"in.qd", Clip()}},
                                 "qdx: Error encountered: Could not write file in.qd\n"},
                      LimitedRun{"Qdcut",
                                 QDCUT_PROGRAM,
                                 {"out.qd", "in.qd", "0", "2"},
                                 {{"in.qd", Clip()}, {"out.qd", kEarlier}},
                                 "\nAttempt writing to the file out.qd failed.\n"},
                      LimitedRun{"Qdpaste",
                                 QDPASTE_PROGRAM,
                                 {"out.qd", "in.qd", "in.qd"},
                                 {{"in.qd", Clip()}, {"out.qd", kEarlier}},
                                 "Attempt writing to the file out.qd failed.\n"},
                      LimitedRun{"QdcodecEncode",
                                 QDCODEC_PROGRAM,
                                 {"encode", "talk.wav", "talk.frames"},
                                 {{"talk.frames", kEarlier}, {"talk.wav", SpeechWav()}},
                                 "qdcodec: cannot write talk.frames\n"},
                      LimitedRun{"QdcodecDecode",
                                 QDCODEC_PROGRAM,
                                 {"decode", "talk.frames", "talk.wav"},
                                 {{"talk.frames", Pattern(100 * 20, 3)}, {"talk.wav", kEarlier}},
                                 "qdcodec: cannot write talk.wav\n"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
