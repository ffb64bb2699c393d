// The command lines of the codec's driver and trainer: each usage error is told and ends with status 2
// before any work, --help lists every option, and options reach the command wherever they stand.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ProcessRun.h"
#include "SyntheticSpeech.h"
#include "TempDir.h"
#include "WavFile.h"

namespace {

struct BadLine {
    const char* why;
    std::vector<std::string> args;
};

// Status 2, a line that says why before the usage, and nothing on standard output. They run in a directory
// of their own, where a program that took a line for a run would leave its files.
void ExpectUsageErrors(const std::string& program, const std::vector<BadLine>& lines) {
    TempDir dir;
    for (const BadLine& line : lines) {
        ProcessOptions options;
        options.argv0 = program.substr(program.rfind('/') + 1);
        options.directory = dir.Path();
        const ProcessResult r = RunProcess(program, line.args, options);
        EXPECT_EQ(r.status, 2) << line.why << "\n" << r.err;
        const size_t usage = r.err.find("usage: ");
        EXPECT_NE(usage, std::string::npos) << line.why << "\n" << r.err;
        EXPECT_GT(usage, 0u) << line.why << ": no reason given\n" << r.err;
        EXPECT_EQ(r.out, "") << line.why;
    }
}

void ExpectHelpListsEveryOption(const std::string& program, const std::vector<std::string>& args,
                                const std::vector<std::string>& options) {
    const ProcessResult r = RunProcess(program, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& option : options) {
        EXPECT_NE(r.out.find("  " + option + " "), std::string::npos) << option << " missing from\n" << r.out;
    }
}

TEST(QdcodecCommandLine, UsageErrorsEndWithStatus2) {
    ExpectUsageErrors(QDCODEC_PROGRAM, {
                                           {"no command", {}},
                                           {"unknown command", {"transcode", "a", "b"}},
                                           {"unknown option", {"encode", "--bitrate", "8000", "a", "b"}},
                                           {"missing value", {"encode", "a", "b", "--rate"}},
                                           {"value not a number", {"encode", "--rate", "8k", "a", "b"}},
                                           {"value partly a number", {"decode", "--loss", "5%", "a", "b"}},
                                           {"loss below 0", {"decode", "--loss", "-0.5", "a", "b"}},
                                           {"loss above 100", {"decode", "--loss=100.5", "a", "b"}},
                                           {"loss no number", {"decode", "--loss", "nan", "a", "b"}},
                                           {"loss infinite", {"decode", "--loss", "inf", "a", "b"}},
                                           {"rate 0", {"encode", "--rate", "0", "a", "b"}},
                                           {"rate negative", {"encode", "--rate=-8000", "a", "b"}},
                                           {"block too long", {"decode", "--block", "33", "a", "b"}},
                                           {"one file", {"compare", "a"}},
                                           {"three files", {"compare", "a", "b", "c"}},
                                       });
}

TEST(QdcodecCommandLine, HelpListsEveryOption) {
    const std::vector<std::string> options = {"--plugin", "--rate", "--loss", "--seed", "--block", "--delay", "--help"};
    ExpectHelpListsEveryOption(QDCODEC_PROGRAM, {"--help"}, options);
    ExpectHelpListsEveryOption(QDCODEC_PROGRAM, {"decode", "--help"}, options);
}

// Options before, between and after the files, in both spellings, reach the command: the lost frames
// of --loss show in the decoded speech.
TEST(QdcodecCommandLine, OptionsReachTheCommandWhereverTheyStand) {
    TempDir dir;
    ASSERT_TRUE(qdcodec::WriteWav(dir.File("in.wav"), {8000, qdcodec::test::VowelSequence()}));
    const std::string plugin = QD_DELIVERED_CODEC;
    ASSERT_EQ(
        RunProcess(QDCODEC_PROGRAM, {"encode", dir.File("in.wav"), "--plugin", plugin, dir.File("frames")}).status, 0);
    ASSERT_EQ(
        RunProcess(QDCODEC_PROGRAM, {"decode", "--plugin=" + plugin, dir.File("frames"), dir.File("clean.wav")}).status,
        0);
    ASSERT_EQ(RunProcess(QDCODEC_PROGRAM, {"decode", dir.File("frames"), "--loss", "50", "--seed=3", "--block", "5",
                                           dir.File("lossy.wav"), "--plugin", plugin})
                  .status,
              0);
    const ProcessResult clean = RunProcess(QDCODEC_PROGRAM, {"compare", dir.File("in.wav"), dir.File("clean.wav")});
    const ProcessResult lossy =
        RunProcess(QDCODEC_PROGRAM, {"compare", "--delay", "66", dir.File("in.wav"), dir.File("lossy.wav")});
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(lossy.status, 0) << lossy.err;
    const double cleanSnr = std::stod(clean.out.substr(clean.out.find("SNR ") + 4));
    const double lossySnr = std::stod(lossy.out.substr(lossy.out.find("SNR ") + 4));
    EXPECT_GT(cleanSnr, lossySnr + 2.0) << clean.out << lossy.out;
}

// The commands stream from one file into the other: the same file on both sides is refused before it is
// touched, also under another name.
TEST(QdcodecCommandLine, InputAndOutputOfOneFileAreRefused) {
    TempDir dir;
    ASSERT_TRUE(qdcodec::WriteWav(dir.File("in.wav"), {8000, qdcodec::test::VowelSequence()}));
    const std::vector<uint8_t> speech = dir.Read("in.wav");
    const std::string plugin = QD_DELIVERED_CODEC;
    ASSERT_EQ(
        RunProcess(QDCODEC_PROGRAM, {"encode", "--plugin", plugin, dir.File("in.wav"), dir.File("frames")}).status, 0);
    const std::vector<uint8_t> frames = dir.Read("frames");
    const std::vector<std::string> lines[] = {
        {"encode", dir.File("in.wav"), dir.File("in.wav")},
        {"encode", dir.File("in.wav"), dir.Path() + "/./in.wav"},
        {"decode", dir.File("frames"), dir.File("frames")},
    };
    for (const auto& line : lines) {
        std::vector<std::string> args = line;
        args.insert(args.begin() + 1, {"--plugin", plugin});
        const ProcessResult r = RunProcess(QDCODEC_PROGRAM, args);
        EXPECT_EQ(r.status, 1) << line[0];
        EXPECT_NE(r.err.find("are the same file"), std::string::npos) << r.err;
    }
    EXPECT_EQ(dir.Read("in.wav"), speech);
    EXPECT_EQ(dir.Read("frames"), frames);
}

// A plug-in that is no regular file is refused before it is opened: a FIFO in its place would keep the
// load waiting for a writer. The child has a bound of its own, so a wait shows as a killed run.
TEST(QdcodecCommandLine, APluginThatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_TRUE(qdcodec::WriteWav(dir.File("in.wav"), {8000, qdcodec::test::VowelSequence()}));
    dir.WriteText("frames", "");
    const std::string fifo = dir.File("fifo.so");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("dir.so")));
    ProcessOptions options;
    options.timeoutSeconds = 30;
    const struct {
        const char* command;
        std::string input;
        std::string output;
    } lines[] = {{"encode", dir.File("in.wav"), dir.File("out")}, {"decode", dir.File("frames"), dir.File("out.wav")}};
    for (const std::string& plugin : {fifo, dir.File("dir.so")}) {
        for (const auto& line : lines) {
            SCOPED_TRACE(std::string(line.command) + " --plugin " + plugin);
            const ProcessResult r =
                RunProcess(QDCODEC_PROGRAM, {line.command, "--plugin", plugin, line.input, line.output}, options);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("cannot load " + plugin + ": not a regular file"), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(line.output));
        }
    }
}

TEST(QdtrainCommandLine, UsageErrorsEndWithStatus2BeforeAnyTraining) {
    ExpectUsageErrors(QDTRAIN_PROGRAM, {
                                           {"neither --out nor --evaluate", {}},
                                           {"unknown option", {"--out", "t.cpp", "--rounds", "3"}},
                                           {"missing value", {"--out", "t.cpp", "--iterations"}},
                                           {"value not a number", {"--out", "t.cpp", "--iterations", "many"}},
                                           {"weight not a number", {"--out", "t.cpp", "--level-weighting", "half"}},
                                           {"stray argument", {"--out", "t.cpp", "extra"}},
                                           {"no threads", {"--evaluate", "t.cpp", "--threads", "0"}},
                                           {"nothing held aside", {"--out", "t.cpp", "--hold-every", "1"}},
                                       });
}

TEST(QdtrainCommandLine, HelpListsEveryOption) {
    ExpectHelpListsEveryOption(QDTRAIN_PROGRAM, {"--help"},
                               {"--out", "--evaluate", "--start", "--against", "--sounds", "--languages",
                                "--hold-every", "--limit", "--iterations", "--lloyd-iterations", "--level-weighting",
                                "--code-emphasis", "--zero-mean", "--seed", "--threads", "--help"});
}

} // namespace

// An input that opens but fails when read (a directory read as raw samples or as frames): the command ends
// with status 1 and the output's name holds what it held before, or nothing when it held nothing.
TEST(QdcodecCommandLine, AnInputThatFailsToReadLeavesTheOutputAsItWas) {
    TempDir dir;
    ASSERT_TRUE(qdcodec::WriteWav(dir.File("in.wav"), {8000, qdcodec::test::VowelSequence()}));
    const std::string plugin = QD_DELIVERED_CODEC;
    ASSERT_EQ(
        RunProcess(QDCODEC_PROGRAM, {"encode", "--plugin", plugin, dir.File("in.wav"), dir.File("frames")}).status, 0);
    ASSERT_EQ(
        RunProcess(QDCODEC_PROGRAM, {"decode", "--plugin", plugin, dir.File("frames"), dir.File("out.wav")}).status, 0);
    const std::vector<uint8_t> frames = dir.Read("frames");
    const std::vector<uint8_t> speech = dir.Read("out.wav");
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(speech.empty());
    const std::string unreadable = dir.File("unreadable");
    ASSERT_TRUE(std::filesystem::create_directory(unreadable));
    struct Line {
        const char* command;
        std::string output;
        std::vector<uint8_t> before; // empty: no file there
    };
    const Line lines[] = {
        {"encode", dir.File("frames"), frames},  {"encode", dir.File("new-frames"), {}},
        {"decode", dir.File("out.wav"), speech}, {"decode", dir.File("new.wav"), {}},
        {"decode", dir.File("new.raw"), {}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(std::string(line.command) + " into " + line.output);
        const ProcessResult r =
            RunProcess(QDCODEC_PROGRAM, {line.command, "--plugin", plugin, unreadable, line.output});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot read " + unreadable), std::string::npos) << r.err;
        if (line.before.empty()) {
            EXPECT_FALSE(std::filesystem::exists(line.output));
        } else {
            EXPECT_EQ(ReadFileBytes(line.output), line.before);
        }
    }
    // Nothing else is left in the directory either.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 4u); // in.wav, frames, out.wav and unreadable
}

// Frames files that hold no whole frame (empty, or one frame cut short) decode to no speech: a WAV file of
// no samples, or an empty raw file, and nothing said.
TEST(QdcodecCommandLine, LessThanOneFrameDecodesToNoSpeech) {
    TempDir dir;
    const std::string plugin = QD_DELIVERED_CODEC;
    const std::pair<std::string, std::vector<uint8_t>> inputs[] = {{"empty", {}},
                                                                   {"short", std::vector<uint8_t>(19, 0x5A)}};
    for (const auto& [name, bytes] : inputs) {
        dir.Write(name, bytes);
        for (const std::string kind : {".wav", ".raw"}) {
            SCOPED_TRACE(name + kind);
            const std::string output = dir.File(name + kind);
            const ProcessResult r = RunProcess(QDCODEC_PROGRAM, {"decode", "--plugin", plugin, dir.File(name), output});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            qdcodec::PcmSignal speech;
            std::string error;
            ASSERT_TRUE(qdcodec::ReadSpeech(output, speech, error)) << error;
            EXPECT_EQ(speech.samples.size(), 0u);
            if (kind == ".wav") {
                EXPECT_EQ(speech.sampleRate, 8000);
            }
        }
    }
}
