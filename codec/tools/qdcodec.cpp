// qdcodec: encodes speech to coded frames, decodes frames (optionally marking some lost) and
// measures round trips, using a codec plug-in only through its seven exports.
//
//   qdcodec encode [--plugin PATH] [--rate HZ] INPUT(.wav|raw) FRAMES
//   qdcodec decode [--plugin PATH] [--loss PERCENT] [--seed N] [--block FRAMES] FRAMES OUTPUT(.wav|raw|-)
//   qdcodec compare [--delay SAMPLES] REFERENCE DECODED
//   qdcodec --help
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "plat/plugin_directory.h"
#include "qdbase/FileSizeSignal.h"
#include "qdcodec/CodecInterface.h"

#include "FrameInput.h"
#include "OptionValue.h"
#include "OutputFile.h"
#include "PluginExports.h"
#include "SignalFrames.h"
#include "SpeechQuality.h"
#include "WavFile.h"
#include "WavHeader.h"

namespace {

constexpr int kFrameSamples8k = 160;
constexpr int kMaxBlockFrames = 32;

// The plug-in of one command, its failure to load told on standard error.
struct Plugin : qdcodec::PluginExports {
    bool Load(const std::string& path) {
        std::string error;
        if (PluginExports::Load(path, error)) return true;
        std::fprintf(stderr, "qdcodec: cannot load %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
};

// Where the encoder finds it: the build tree's plug-ins, or the install's beside the programs' bin.
std::string DefaultPluginPath() { return plat::PluginDirectory() + "/qd3214_4.so"; }

constexpr char kUsage[] =
    "usage: qdcodec encode [--plugin PATH] [--rate HZ] INPUT FRAMES\n"
    "       qdcodec decode [--plugin PATH] [--loss PERCENT] [--seed N] [--block FRAMES] FRAMES OUTPUT\n"
    "       qdcodec compare [--delay SAMPLES] REFERENCE DECODED\n"
    "INPUT, OUTPUT, REFERENCE and DECODED are WAV when named *.wav, else raw 16-bit samples. decode reads\n"
    "a compressed file (told by its magic) or raw frames as FRAMES. OUTPUT - is standard output (WAV for decode).\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int Help() {
    std::fputs(kUsage, stdout);
    std::fputs("\n"
               "  --plugin PATH     the codec plug-in (default: qd3214_4.so in the plug-in directory)\n"
               "  --rate HZ         the input's sample rate, in place of the WAV file's (raw input: 8000)\n"
               "  --loss PERCENT    frames marked lost at random when decoding, 0 to 100 (default 0)\n"
               "  --seed N          the seed of the losses (default 1)\n"
               "  --block FRAMES    frames per decode call, 1 to 32 (default 12)\n"
               "  --delay SAMPLES   the decoded file's delay against the reference (default 66)\n"
               "  --help            this text\n",
               stdout);
    return 0;
}

struct Args {
    std::string plugin = DefaultPluginPath();
    int rate = 0;
    double lossPercent = 0.0;
    unsigned seed = 1;
    int block = 12;
    int delay = qdcodec::kCodecDelay8k;
    bool help = false;
    std::vector<std::string> files;
};

// The options and files after the command word; false, with a message, for a usage error.
bool ParseArgs(int argc, char** argv, Args& args) {
    enum { kPlugin = 1, kRate, kLoss, kSeed, kBlock, kDelay, kHelp };
    static const option kOptions[] = {
        {"plugin", required_argument, nullptr, kPlugin}, {"rate", required_argument, nullptr, kRate},
        {"loss", required_argument, nullptr, kLoss},     {"seed", required_argument, nullptr, kSeed},
        {"block", required_argument, nullptr, kBlock},   {"delay", required_argument, nullptr, kDelay},
        {"help", no_argument, nullptr, kHelp},           {nullptr, 0, nullptr, 0}};
    // getopt reads from argv[1] and names argv[0] in its messages: the program, without the command.
    std::vector<char*> rest{argv[0]};
    rest.insert(rest.end(), argv + std::min(argc, 2), argv + argc);
    rest.push_back(nullptr);
    optind = 0;
    const int count = static_cast<int>(rest.size()) - 1;
    for (int opt, index = 0; (opt = getopt_long(count, rest.data(), "", kOptions, &index)) != -1;) {
        bool valid = true;
        auto number = [&](auto& value) {
            return qdcodec::ReadOptionNumber("qdcodec", kOptions[index].name, optarg, value);
        };
        switch (opt) {
        case kPlugin:
            args.plugin = optarg;
            break;
        case kRate:
            valid = number(args.rate);
            if (valid && args.rate <= 0) {
                std::fprintf(stderr, "qdcodec: --rate takes a rate above 0 Hz, not %s\n", optarg);
                valid = false;
            }
            break;
        case kLoss:
            valid = number(args.lossPercent);
            if (valid && !(args.lossPercent >= 0.0 && args.lossPercent <= 100.0)) {
                std::fprintf(stderr, "qdcodec: --loss takes 0 to 100 percent, not %s\n", optarg);
                valid = false;
            }
            break;
        case kSeed:
            valid = number(args.seed);
            break;
        case kBlock:
            valid = number(args.block);
            break;
        case kDelay:
            valid = number(args.delay);
            break;
        case kHelp:
            args.help = true;
            return true;
        default:
            return false; // getopt has said why
        }
        if (!valid) return false;
    }
    for (int i = optind; i < count; ++i) args.files.emplace_back(rest[i]);
    if (args.block < 1 || args.block > kMaxBlockFrames) {
        std::fprintf(stderr, "qdcodec: --block takes 1 to %d frames\n", kMaxBlockFrames);
        return false;
    }
    if (args.files.size() != 2) {
        std::fprintf(stderr, "qdcodec: two files expected, %zu given\n", args.files.size());
        return false;
    }
    return true;
}

int CannotRead(const std::string& path) {
    std::fprintf(stderr, "qdcodec: cannot read %s\n", path.c_str());
    return 1;
}

// The output as the messages name it.
std::string OutputName(const std::string& path) { return path == qdcodec::kStandardOutput ? "standard output" : path; }

// A command that streams would truncate its own input before reading it.
int SameFileError(const Args& args) {
    std::fprintf(stderr, "qdcodec: %s and %s are the same file\n", args.files[0].c_str(),
                 OutputName(args.files[1]).c_str());
    return 1;
}

int CannotWrite(const std::string& path) {
    std::fprintf(stderr, "qdcodec: cannot write %s\n", OutputName(path).c_str());
    return 1;
}

// A finished output that did not take its name: where it is, when it was kept.
int NotCommitted(const std::string& path, const qdcodec::OutputFile& output) {
    if (output.KeptPath().empty()) return CannotWrite(path);
    std::fprintf(stderr,
                 "qdcodec: another program changed a file while %s was written: it stays as it is now, and the new "
                 "file is in %s\n",
                 OutputName(path).c_str(), output.KeptPath().c_str());
    return 1;
}

// Frames written through the buffer of stdio (whole blocks of some kilobytes).
struct FramesFile {
    std::FILE* file = nullptr;
    FramesFile() = default;
    FramesFile(const FramesFile&) = delete;
    FramesFile& operator=(const FramesFile&) = delete;
    ~FramesFile() {
        if (file) std::fclose(file);
    }
    // Writes on a copy of descriptor, which stays the caller's.
    bool OpenWriting(int descriptor) {
        const int own = dup(descriptor);
        if (own >= 0 && (file = fdopen(own, "wb")) == nullptr) close(own);
        return file != nullptr;
    }
    bool Close() {
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        return closed;
    }
};

// The input is read, coded and written a frame at a time: memory does not grow with its length.
int EncodeCommand(const Args& args) {
    if (qdcodec::IsInputFile(args.files[0], args.files[1])) return SameFileError(args);
    qdcodec::SpeechReader input;
    std::string error;
    if (!input.Open(args.files[0], error)) {
        std::fprintf(stderr, "qdcodec: %s\n", error.c_str());
        return 1;
    }
    const int rate = args.rate > 0 ? args.rate : input.SampleRate();
    Plugin plugin;
    if (!plugin.Load(args.plugin)) return 1;
    int32_t samplesPerFrame = 0, bytesPerFrame = 0;
    if (plugin.initEncoder(rate, 16, &samplesPerFrame, &bytesPerFrame) != 0) {
        std::fprintf(stderr, "qdcodec: the codec does not take %d Hz\n", rate);
        return 1;
    }
    // A file takes the output's name only once the frames are all written: a failure leaves what was there.
    qdcodec::OutputFile output;
    FramesFile frames;
    bool written = output.Open(args.files[1]) && frames.OpenWriting(output.Descriptor());
    const size_t frameBytes = static_cast<size_t>(bytesPerFrame);
    written = written && qdcodec::EncodeFrames(
                             static_cast<size_t>(samplesPerFrame), frameBytes,
                             [&input](int16_t* block, size_t size) { return input.Read(block, size); },
                             [&plugin](const int16_t* block, uint8_t* frame) { plugin.encode(block, frame); },
                             [&frames, frameBytes](const uint8_t* frame) {
                                 return std::fwrite(frame, 1, frameBytes, frames.file) == frameBytes;
                             });
    plugin.freeEncoder();
    if (written && input.Failed()) return CannotRead(args.files[0]);
    if (!written || !frames.Close()) return CannotWrite(args.files[1]);
    if (!output.Commit()) return NotCommitted(args.files[1], output);
    return 0;
}

// The flavor of the codec the plug-in is.
int32_t PluginFlavor(Plugin& plugin) {
    int32_t flavor = 0;
    char name[260] = {};
    plugin.compressionName(&flavor, name);
    return flavor;
}

// Blocks of frames are read, decoded and written one at a time.
int DecodeCommand(const Args& args) {
    constexpr int kFrameBytes = 20;
    const std::string& inputPath = args.files[0];
    const std::string& outputPath = args.files[1];
    if (qdcodec::IsInputFile(inputPath, outputPath)) return SameFileError(args);
    qdcodec::FrameInput input(kFrameBytes);
    std::string error;
    if (!input.Open(inputPath, error)) {
        std::fprintf(stderr, "qdcodec: %s\n", error.c_str());
        return 1;
    }
    // Standard output carries a WAV file, which says what its samples are.
    const bool wav = outputPath == qdcodec::kStandardOutput || qdcodec::IsWavName(outputPath);
    // Lost frames shorten the speech by what the decoder makes of them: only without losses is its length
    // known before it is decoded.
    std::optional<uint64_t> samples;
    if (input.Frames() && args.lossPercent == 0) samples = *input.Frames() * kFrameSamples8k;
    if (wav && samples && *samples > qdcodec::kMaxWavSamples) {
        std::fprintf(stderr,
                     "qdcodec: %s holds %" PRIu64 " frames, more than a WAV file holds (%" PRIu64
                     "); write raw samples instead\n",
                     inputPath.c_str(), *input.Frames(), qdcodec::kMaxWavSamples / kFrameSamples8k);
        return 1;
    }
    Plugin plugin;
    if (!plugin.Load(args.plugin)) return 1;
    if (input.CodecFlavor() && *input.CodecFlavor() != PluginFlavor(plugin)) {
        std::fprintf(stderr, "qdcodec: %s holds frames of codec flavor %u; %s decodes flavor %d\n", inputPath.c_str(),
                     unsigned{*input.CodecFlavor()}, args.plugin.c_str(), PluginFlavor(plugin));
        return 1;
    }
    const DecoderFormat format = {8000, 16, 1, 0};
    if (plugin.initDecoder(&format) != 0) {
        std::fprintf(stderr, "qdcodec: the decoder refused 8000 Hz 16-bit mono\n");
        return 1;
    }
    uint64_t random = args.seed * 6364136223846793005ull + 1442695040888963407ull;
    auto nextUniform = [&random] {
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(random >> 11) / 9007199254740992.0;
    };
    // A file takes the output's name only once the speech is all written: a failure leaves what was there.
    qdcodec::OutputFile output;
    if (!output.Open(outputPath)) return CannotWrite(outputPath);
    // A header completed at the end needs an output that can be gone back to.
    if (wav && !samples && !output.Seekable()) {
        std::fprintf(stderr,
                     "qdcodec: the length of the speech is not known before it is decoded%s, and %s cannot take a "
                     "WAV header at the end: write raw samples or to a file\n",
                     input.Frames() ? " with --loss" : " from a pipe", OutputName(outputPath).c_str());
        return 1;
    }
    qdcodec::SpeechWriter speech;
    bool written = speech.OpenDescriptor(output.Descriptor(), wav, 8000, samples);
    std::vector<uint8_t> frames(static_cast<size_t>(kMaxBlockFrames) * kFrameBytes);
    std::vector<int16_t> out(static_cast<size_t>(kMaxBlockFrames + 3) * kFrameSamples8k);
    const size_t block = static_cast<size_t>(args.block);
    // A last frame of fewer than 20 bytes is not read as one.
    for (size_t n = block; written && n == block;) {
        n = input.Read(frames.data(), block);
        if (n == 0) break;
        uint32_t mask = 0; // bits above the block stay clear, so losses at its end carry over
        for (size_t i = 0; i < n; ++i) {
            if (nextUniform() * 100.0 >= args.lossPercent) mask |= 1u << i;
        }
        uint16_t outBytes = 0;
        plugin.decode(frames.data(), static_cast<uint32_t>(n * kFrameBytes), out.data(), &outBytes, mask);
        written = speech.Write(out.data(), outBytes / 2u);
    }
    plugin.freeDecoder();
    if (written && input.Failed()) return CannotRead(inputPath);
    if (speech.TooLong()) {
        std::fprintf(stderr, "qdcodec: the speech of %s is more than a WAV file holds; write raw samples instead\n",
                     inputPath.c_str());
        return 1;
    }
    if (!speech.Close() || !written) return CannotWrite(outputPath);
    if (!output.Commit()) return NotCommitted(outputPath, output);
    return 0;
}

int CompareCommand(const Args& args) {
    qdcodec::PcmSignal reference, decoded;
    std::string error;
    if (!qdcodec::ReadSpeech(args.files[0], reference, error) || !qdcodec::ReadSpeech(args.files[1], decoded, error)) {
        std::fprintf(stderr, "qdcodec: %s\n", error.c_str());
        return 1;
    }
    const qdcodec::SegmentalSnrResult raw = qdcodec::SegmentalSnr(reference.samples, decoded.samples, args.delay);
    const qdcodec::SegmentalSnrResult band =
        qdcodec::SegmentalSnr(qdcodec::HighPassReference(reference.samples), decoded.samples, args.delay);
    std::printf("segmental SNR %.2f dB against the high-passed input, %.2f dB against the input, %d segments\n",
                band.Mean(), raw.Mean(), raw.segments);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qdbase::IgnoreFileSizeSignal();
    if (argc >= 2 && std::string(argv[1]) == "--help") return Help();
    if (argc < 2) {
        std::fprintf(stderr, "qdcodec: no command: encode, decode or compare\n");
        return Usage();
    }
    const std::string command = argv[1];
    if (command != "encode" && command != "decode" && command != "compare") {
        std::fprintf(stderr, "qdcodec: unknown command '%s'\n", command.c_str());
        return Usage();
    }
    Args args;
    if (!ParseArgs(argc, argv, args)) return Usage();
    if (args.help) return Help();
    if (command == "encode") return EncodeCommand(args);
    if (command == "decode") return DecodeCommand(args);
    return CompareCommand(args);
}
