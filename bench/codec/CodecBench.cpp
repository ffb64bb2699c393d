// codec_bench: our codec plug-in beside Speex narrow band at 8 kbit/s, GSM 06.10 and G.711 mu-law on
// the same speech in one run. Prints a Markdown report: the perceptual quality score (per speaker of
// the recorded speech and over all files), segmental SNR and log-spectral distance of the decoded
// speech against the input (delay-aligned), clean and with 5 % and 10 % of frames lost,
// encoder and decoder speed as multiples of real time on one core, allocations in the frame
// loops, and our codec at 11025, 22050 and 44100 Hz inputs resampled from the same speech.
#include <getopt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "GsmCodec.h"
#include "MuLawCodec.h"
#include "OptionValue.h"
#include "PerceptualQuality.h"
#include "PluginCodec.h"
#include "Resample.h"
#include "SpeakerScores.h"
#include "SpeechCorpus.h"
#include "SpeechQuality.h"
#include "SpeexCodec.h"
#include "WavFile.h"

namespace fs = std::filesystem;
using namespace qdbench;
using qdcodec::SegmentalSnrResult;

namespace {

// The largest delay searched, in output samples: 480 samples at 8000 Hz is 60 ms. The perceptual
// measure receives the same bound.
constexpr int kMaxDelay = 480;
// Loss rates by slot. Slot 0 reuses the clean decode, and the other slots decode again with frames
// dropped at that fraction. kLossCount must match this count, because the per-slot arrays in
// CodecResult and the three loss columns of every table are sized by it.
constexpr double kLossRates[] = {0.0, 0.05, 0.10};
constexpr int kLossCount = 3;

// Filled by ParseOptions. Each field keeps the default shown here unless its option is given.
struct Options {
    std::string plugin;
    qdcodec::CorpusOptions corpus;
    std::string extra; // a directory of further speech files (any rate), measured on their own
    // ParseOptions raises any value below 1 to 1, so at least one pass always runs.
    int repeats = 3;   // timed passes; the fastest counts
    // FrameLosses receives this seed together with the file index and the loss slot, so codecs
    // whose frame counts agree lose the same frames.
    unsigned seed = 1;
    bool peers = true; // false: our codec only, at 8000 Hz
};

// CPU time of the calling thread, not wall-clock time, so sleeping and other threads do not count.
// If clock_gettime fails, ts stays zero.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One signal's encoded frames laid end to end: frame i starts at i * FrameBytes() and runs for
// FrameBytes() bytes.
struct Coded {
    std::vector<uint8_t> frames;
    int count = 0;
};

// seconds starts huge so the first pass's std::min replaces it. allocations and frames are
// overwritten on each pass, so they come from the last pass, not the fastest.
struct Timing {
    double seconds = 1e30; // fastest pass
    uint64_t allocations = 0;
    long frames = 0;
};

// Encodes every signal (padded to whole frames); `timing` keeps the fastest of `repeats` passes.
std::vector<Coded> EncodeAll(BenchCodec& codec, int rate, const std::vector<std::vector<int16_t>>& signals, int repeats,
                             Timing& timing) {
    // Each pass overwrites coded, so the frames returned are those of the last pass.
    std::vector<Coded> coded(signals.size());
    for (int pass = 0; pass < repeats; ++pass) {
        double seconds = 0.0;
        uint64_t allocations = 0;
        long frames = 0;
        for (size_t f = 0; f < signals.size(); ++f) {
            // A fresh encoder for each file, so no state carries from one signal to the next. If
            // the rate is refused, on any pass, an empty result comes back and timing may already
            // hold earlier passes.
            if (!codec.BeginEncode(rate)) return {};
            const size_t step = static_cast<size_t>(codec.InputSamplesPerFrame());
            const size_t bytes = static_cast<size_t>(codec.FrameBytes());
            std::vector<int16_t> input = signals[f];
            // Pads with zeros up to whole frames: for example, 1000 samples with a step of 160
            // becomes 1120 samples and 7 frames.
            input.resize((input.size() + step - 1) / step * step);
            Coded& c = coded[f];
            c.count = static_cast<int>(input.size() / step);
            c.frames.assign(static_cast<size_t>(c.count) * bytes, 0);
            // Counting and timing wrap only the frame loop. Begin/EndEncode and the buffer setup
            // fall outside both.
            StartCountingAllocations();
            const double start = ThreadSeconds();
            for (int i = 0; i < c.count; ++i) codec.EncodeFrame(&input[i * step], &c.frames[i * bytes]);
            seconds += ThreadSeconds() - start;
            allocations += StopCountingAllocations();
            frames += c.count;
            codec.EndEncode();
        }
        timing.seconds = std::min(timing.seconds, seconds);
        timing.allocations = allocations;
        timing.frames = frames;
    }
    return coded;
}

// Decodes c in calls of at most kBlockFrames frames. lost needs at least c.count entries. seconds
// and allocations are added to, not set, and each is skipped when null.
std::vector<int16_t> DecodeOne(BenchCodec& codec, const Coded& c, const std::vector<bool>& lost, double* seconds,
                               uint64_t* allocations) {
    const size_t bytes = static_cast<size_t>(codec.FrameBytes());
    // out is cut to the samples actually written before it is returned. block has room for the
    // largest single call the DecodeBlock contract allows: (12 + 3) * 160 = 2400 samples.
    std::vector<int16_t> out(static_cast<size_t>(c.count + 3) * 160);
    std::vector<int16_t> block((kBlockFrames + 3) * 160);
    codec.BeginDecode();
    size_t written = 0;
    bool flags[kBlockFrames];
    StartCountingAllocations();
    const double start = ThreadSeconds();
    // For example, 30 frames go in blocks of 12, 12 and 6, and the last block's flags come from
    // lost[24..29].
    for (int first = 0; first < c.count; first += kBlockFrames) {
        const int n = std::min(kBlockFrames, c.count - first);
        for (int i = 0; i < n; ++i) flags[i] = lost[static_cast<size_t>(first + i)];
        const int samples = codec.DecodeBlock(&c.frames[static_cast<size_t>(first) * bytes], n, flags, block.data());
        std::copy_n(block.begin(), samples, out.begin() + static_cast<long>(written));
        written += static_cast<size_t>(samples);
    }
    // The time covers the whole block loop, including the copies into out. BeginDecode and
    // EndDecode are outside it.
    if (seconds) *seconds += ThreadSeconds() - start;
    const uint64_t counted = StopCountingAllocations();
    if (allocations) *allocations += counted;
    codec.EndDecode();
    out.resize(written);
    return out;
}

// The delay that best lines up decoded with reference over all files (normalised correlation).
int BestDelay(const std::vector<std::vector<int16_t>>& reference, const std::vector<std::vector<int16_t>>& decoded) {
    std::vector<double> corr(kMaxDelay + 1, 0.0), energy(kMaxDelay + 1, 0.0);
    for (size_t f = 0; f < reference.size(); ++f) {
        const auto& r = reference[f];
        const auto& d = decoded[f];
        for (int delay = 0; delay <= kMaxDelay; ++delay) {
            double c = 0.0, e = 0.0;
            for (size_t n = 0; n < r.size() && n + static_cast<size_t>(delay) < d.size(); ++n) {
                const double y = d[n + static_cast<size_t>(delay)];
                c += r[n] * y;
                e += y * y;
            }
            corr[delay] += c;
            energy[delay] += e;
        }
    }
    int best = 0;
    double bestScore = -1e300;
    for (int delay = 0; delay <= kMaxDelay; ++delay) {
        const double score = corr[delay] / std::sqrt(std::max(energy[delay], 1.0));
        if (score > bestScore) {
            bestScore = score;
            best = delay;
        }
    }
    return best;
}

// decoded delayed by `fraction` of a sample (-0.5..0.5) by a Hann-windowed sinc of 33 taps.
std::vector<int16_t> FractionalShift(const std::vector<int16_t>& x, double fraction) {
    // A zero fraction returns the input unchanged, without filtering.
    if (fraction == 0.0) return x;
    constexpr int kHalf = 16;
    double taps[2 * kHalf + 1];
    // The Hann window reaches zero at |t| = 17, just beyond the outer taps. For example, with a
    // fraction of 0.5 the centre tap has t = 0.5 and a sinc of 2/pi, about 0.637.
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double t = k + fraction; // y[n] = sum x[n - k] h(k), h centred at -fraction
        const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
        const double window = 0.5 + 0.5 * std::cos(M_PI * t / (kHalf + 1));
        taps[k + kHalf] = sinc * window;
    }
    std::vector<int16_t> y(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double sum = 0.0;
        for (int k = -kHalf; k <= kHalf; ++k) {
            const long i = static_cast<long>(n) - k;
            // Samples beyond either end of x count as zero.
            if (i >= 0 && i < static_cast<long>(x.size())) sum += x[static_cast<size_t>(i)] * taps[k + kHalf];
        }
        // Rounded, then clamped into the int16 range so loud peaks saturate instead of wrapping.
        y[n] = static_cast<int16_t>(std::lrint(std::clamp(sum, -32768.0, 32767.0)));
    }
    return y;
}

// The delay, in whole samples and a tenth-sample fraction, that best lines up decoded with
// reference: codecs fed at 22050 or 44100 Hz delay by fractions of an 8 kHz sample, which a whole-
// sample alignment would count as coding error.
struct Alignment {
    int delay = 0;
    double fraction = 0.0;
    // The delay printed in the tables, combining the whole-sample delay with the fraction.
    double Total() const { return delay - fraction; }
};

// Fixes the whole-sample delay with BestDelay first. At that delay it then tries the eleven
// fractions from -0.5 to 0.5 in tenths, scoring each with the same normalised correlation over all
// files. Each try filters every decoded file again, so this costs eleven passes of
// FractionalShift. On a tie the earlier, more negative, fraction stays.
Alignment BestAlignment(const std::vector<std::vector<int16_t>>& reference,
                        const std::vector<std::vector<int16_t>>& decoded) {
    Alignment best;
    best.delay = BestDelay(reference, decoded);
    double bestScore = -1e300;
    for (int tenth = -5; tenth <= 5; ++tenth) {
        double corr = 0.0, energy = 0.0;
        for (size_t f = 0; f < reference.size(); ++f) {
            const std::vector<int16_t> shifted = FractionalShift(decoded[f], tenth / 10.0);
            const auto& r = reference[f];
            for (size_t n = 0; n < r.size() && n + static_cast<size_t>(best.delay) < shifted.size(); ++n) {
                const double y = shifted[n + static_cast<size_t>(best.delay)];
                corr += r[n] * y;
                energy += y * y;
            }
        }
        const double score = corr / std::sqrt(std::max(energy, 1.0));
        if (score > bestScore) {
            bestScore = score;
            best.fraction = tenth / 10.0;
        }
    }
    return best;
}

// Sums in dB and segment counts are pooled across files, so the mean comes from all segments
// together rather than from per-file means.
struct Quality {
    SegmentalSnrResult snr, lsd;
    qdcodec::PerceptualMean perceptual; // with its own alignment
    // The file's score.
    double AddPerceptual(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
        // Gets the decoded signal unshifted. The options carry 0 and kMaxDelay, and the measure
        // does its own alignment.
        const qdcodec::PerceptualResult r = qdcodec::PerceptualQuality(reference, decoded, {0, kMaxDelay, {}});
        perceptual.Add(r);
        return r.score;
    }
    // decoded arrives already shifted by the fraction from the caller, and delay is only the
    // whole-sample part.
    void Add(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int delay) {
        const SegmentalSnrResult s = qdcodec::SegmentalSnr(reference, decoded, delay);
        const SegmentalSnrResult l = qdcodec::LogSpectralDistance(reference, decoded, delay);
        snr.sumDb += s.sumDb;
        snr.segments += s.segments;
        lsd.sumDb += l.sumDb;
        lsd.segments += l.segments;
    }
};

// delay aligns against the input and delayHighPassed against the high-passed input. Each is
// applied only to its own Quality rows.
struct CodecResult {
    std::string name;
    std::string concealment;
    int bitRate = 0;
    Alignment delay;
    Alignment delayHighPassed;
    Quality raw[kLossCount];
    Quality highPassed[kLossCount]; // against the input through our codec's fixed high-pass filter
    bool hasHighPassed = false;
    qdcodec::SpeakerScores perceptualBySpeaker[kLossCount]; // when the speakers are known
    Timing encode, decode;
};

// The length of the speech in seconds, taken at 8000 Hz. main uses it for every speed figure,
// including those for the higher input rates.
double Seconds(const std::vector<std::vector<int16_t>>& signals) {
    double n = 0.0;
    for (const auto& s : signals) n += static_cast<double>(s.size());
    return n / 8000.0;
}

// Codes every signal and measures it against `reference` (the same speech at the codec's output rate).
// `speakers`, when not empty, names each signal's speaker.
CodecResult Measure(BenchCodec& codec, int rate, const std::vector<std::vector<int16_t>>& input,
                    const std::vector<std::vector<int16_t>>& reference, bool highPassed, int lossRates,
                    const std::vector<std::string>& speakers, const Options& opt) {
    CodecResult result;
    result.name = codec.Name();
    result.concealment = codec.Concealment();
    // BitRate is read only after encoding.
    const std::vector<Coded> coded = EncodeAll(codec, rate, input, opt.repeats, result.encode);
    result.bitRate = codec.BitRate();
    std::vector<std::vector<int16_t>> clean(coded.size());
    // Decode timing is kept the same way as in EncodeAll. A vector of all-false flags means no
    // frame is lost. clean keeps the last pass's output.
    for (int pass = 0; pass < opt.repeats; ++pass) {
        double seconds = 0.0;
        uint64_t allocations = 0;
        long frames = 0;
        for (size_t f = 0; f < coded.size(); ++f) {
            clean[f] = DecodeOne(codec, coded[f], std::vector<bool>(static_cast<size_t>(coded[f].count)), &seconds,
                                 &allocations);
            frames += coded[f].count;
        }
        result.decode.seconds = std::min(result.decode.seconds, seconds);
        result.decode.allocations = allocations;
        result.decode.frames = frames;
    }
    std::vector<std::vector<int16_t>> hp;
    // The alignment is found once, on the clean decode, and reused for every loss rate.
    result.delay = BestAlignment(reference, clean);
    if (highPassed) {
        for (const auto& r : reference) hp.push_back(qdcodec::HighPassReference(r));
        result.delayHighPassed = BestAlignment(hp, clean);
        result.hasHighPassed = true;
    }
    // lossRates limits how many slots are filled. The table of input rates passes 1, so only the
    // clean slot is measured there.
    for (int l = 0; l < lossRates; ++l) {
        for (size_t f = 0; f < coded.size(); ++f) {
            const std::vector<int16_t> decoded =
                l == 0 ? clean[f]
                       : DecodeOne(codec, coded[f], qdcodec::FrameLosses(coded[f].count, f, l, opt.seed, kLossRates[l]),
                                   nullptr, nullptr);
            // The whole-sample delay goes to Add, and the fraction is applied to the signal
            // beforehand.
            result.raw[l].Add(reference[f], FractionalShift(decoded, result.delay.fraction), result.delay.delay);
            const double score = result.raw[l].AddPerceptual(reference[f], decoded);
            // speakers runs parallel to the files: speakers[f] names file f's speaker.
            if (!speakers.empty()) result.perceptualBySpeaker[l].Add(speakers[f], score);
            if (highPassed) {
                result.highPassed[l].Add(hp[f], FractionalShift(decoded, result.delayHighPassed.fraction),
                                         result.delayHighPassed.delay);
            }
        }
    }
    return result;
}

// Formats v with the given number of decimals: Fixed(3.14159) gives "3.14", and Fixed(3.14159, 3)
// gives "3.142".
std::string Fixed(double v, int digits = 2) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// Prints one row per codec, or two when the high-passed reference was measured. Loss columns at or
// beyond lossRates stay empty, so every row keeps its ten cells.
void PrintQualityTable(const std::vector<CodecResult>& results, int lossRates) {
    std::printf("| codec | bit/s | reference | delay | segSNR 0 %% | segSNR 5 %% | segSNR 10 %% "
                "| LSD 0 %% | LSD 5 %% | LSD 10 %% |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const CodecResult& r : results) {
        for (int hp = 0; hp < (r.hasHighPassed ? 2 : 1); ++hp) {
            const Quality* q = hp ? r.highPassed : r.raw;
            std::printf("| %s | %d | %s | %.1f |", r.name.c_str(), r.bitRate, hp ? "high-passed input" : "input",
                        (hp ? r.delayHighPassed : r.delay).Total());
            for (int l = 0; l < kLossCount; ++l) {
                std::printf(" %s |", l < lossRates ? Fixed(q[l].snr.Mean()).c_str() : "");
            }
            for (int l = 0; l < kLossCount; ++l) {
                std::printf(" %s |", l < lossRates ? Fixed(q[l].lsd.Mean()).c_str() : "");
            }
            std::printf("\n");
        }
    }
}

// Only slots 0 and 1 get disturbance columns. Each disturbance is averaged over the files, with a
// floor of 1 so that no files gives 0 instead of a division by zero.
void PrintPerceptualTable(const std::vector<CodecResult>& results, int lossRates) {
    std::printf("| codec | bit/s | score 0 %% | score 5 %% | score 10 %% | symmetric / asymmetric disturbance 0 %% "
                "| the same, 5 %% |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const CodecResult& r : results) {
        std::printf("| %s | %d |", r.name.c_str(), r.bitRate);
        for (int l = 0; l < kLossCount; ++l) {
            std::printf(" %s |", l < lossRates ? Fixed(r.raw[l].perceptual.Score(), 3).c_str() : "");
        }
        for (int l = 0; l < 2; ++l) {
            const qdcodec::PerceptualMean& p = r.raw[l].perceptual;
            std::printf(" %s / %s |", l < lossRates ? Fixed(p.symmetric / std::max(p.files, 1)).c_str() : "",
                        l < lossRates ? Fixed(p.asymmetric / std::max(p.files, 1)).c_str() : "");
        }
        std::printf("\n");
    }
}

// The perceptual score per speaker and its mean over the speakers, at every loss rate.
void PrintSpeakerTable(const std::vector<CodecResult>& results) {
    // The speaker list comes from the first result's clean slot and is used for every result and
    // slot, so results must not be empty.
    const std::vector<std::string>& speakers = results[0].perceptualBySpeaker[0].Speakers();
    std::printf("| codec | bit/s |");
    for (const std::string& name : speakers) std::printf(" %s 0 %% | 5 %% | 10 %% |", name.c_str());
    std::printf(" mean over speakers 0 %% | 5 %% | 10 %% |\n|---|---|");
    // One group of three columns per speaker, plus one group for the mean over speakers; that is
    // why the loop runs to size inclusive.
    for (size_t i = 0; i <= speakers.size(); ++i) std::printf("---|---|---|");
    std::printf("\n");
    for (const CodecResult& r : results) {
        std::printf("| %s | %d |", r.name.c_str(), r.bitRate);
        // When i equals the number of speakers, the loop prints the mean over speakers instead of
        // one speaker's mean.
        for (size_t i = 0; i <= speakers.size(); ++i) {
            for (const qdcodec::SpeakerScores& p : r.perceptualBySpeaker) {
                std::printf(" %s |", Fixed(i < speakers.size() ? p.Mean(i) : p.MeanOverSpeakers(), 3).c_str());
            }
        }
        std::printf("\n");
    }
}

// Speed is the audio length divided by the fastest pass's CPU seconds: 600 s of speech encoded in
// 2 s gives 300. Allocations per frame come from the last pass, with a floor of 1 frame.
void PrintSpeedTable(const std::vector<CodecResult>& results, double audioSeconds) {
    std::printf("| codec | encoder (x real time) | decoder (x real time) "
                "| allocations per frame, encoder / decoder |\n");
    std::printf("|---|---|---|---|\n");
    for (const CodecResult& r : results) {
        auto perFrame = [](const Timing& t) {
            if (!AllocationsCounted()) return std::string("not counted");
            return Fixed(static_cast<double>(t.allocations) / static_cast<double>(std::max(t.frames, 1L)), 3);
        };
        std::printf("| %s | %.0f | %.0f | %s / %s |\n", r.name.c_str(), audioSeconds / r.encode.seconds,
                    audioSeconds / r.decode.seconds, perFrame(r.encode).c_str(), perFrame(r.decode).c_str());
    }
}

// Looks beside the running executable, found through /proc/self/exe. If that cannot be resolved,
// it uses the directory of argv[0].
std::string DefaultPluginPath(const char* argv0) {
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    return (ec ? fs::path(argv0).parent_path() : exe.parent_path()).append("qd3214_4.so").string();
}

constexpr char kUsage[] = "usage: codec_bench [--plugin PATH] [--sounds DIR] [--hold-every 10] [--limit N]\n"
                          "                   [--extra DIR] [--repeats 3] [--seed 1] [--peers yes|no]\n";

// -1 when the run goes ahead, else the exit status: 0 after --help, 2 for a usage error (with a message).
int ParseOptions(int argc, char** argv, Options& opt) {
    // Values start at 1 and stay clear of '?', so every value getopt_long returns for a matched
    // long option lands on its own case.
    enum { kPlugin = 1, kSounds, kHoldEvery, kLimit, kExtra, kRepeats, kSeed, kPeers, kHelp };
    static const option kOptions[] = {{"plugin", required_argument, nullptr, kPlugin},
                                      {"sounds", required_argument, nullptr, kSounds},
                                      {"hold-every", required_argument, nullptr, kHoldEvery},
                                      {"limit", required_argument, nullptr, kLimit},
                                      {"extra", required_argument, nullptr, kExtra},
                                      {"repeats", required_argument, nullptr, kRepeats},
                                      {"seed", required_argument, nullptr, kSeed},
                                      {"peers", required_argument, nullptr, kPeers},
                                      {"help", no_argument, nullptr, kHelp},
                                      {nullptr, 0, nullptr, 0}};
    auto usage = [] {
        std::fputs(kUsage, stderr);
        return 2;
    };
    opt.plugin = DefaultPluginPath(argv[0]);
    // An empty short-option string accepts long options only. index names the matched option, and
    // number uses it in its error message.
    for (int o, index = 0; (o = getopt_long(argc, argv, "", kOptions, &index)) != -1;) {
        bool valid = true;
        auto number = [&](auto& value) {
            return qdcodec::ReadOptionNumber("codec_bench", kOptions[index].name, optarg, value);
        };
        switch (o) {
        case kPlugin:
            opt.plugin = optarg;
            break;
        case kSounds:
            opt.corpus.sounds = optarg;
            break;
        case kHoldEvery:
            valid = number(opt.corpus.holdEvery);
            break;
        case kLimit:
            valid = number(opt.corpus.limit);
            break;
        case kExtra:
            opt.extra = optarg;
            break;
        case kRepeats:
            valid = number(opt.repeats);
            // Raised after the read, so 0 or a negative value means one pass. A failed read still
            // ends in usage.
            opt.repeats = std::max(1, opt.repeats);
            break;
        case kSeed:
            valid = number(opt.seed);
            break;
        case kPeers:
            // Any value other than "no" keeps the peers.
            opt.peers = std::string(optarg) != "no";
            break;
        case kHelp:
            std::fputs(kUsage, stdout);
            std::fputs("\n"
                       "  --plugin PATH     our codec plug-in (default: qd3214_4.so beside codec_bench)\n"
                       "  --sounds DIR      the root of the recorded speech\n"
                       "  --hold-every N    every N-th prompt per language is validation speech, measured here\n"
                       "  --limit N         prompts per language (0: all)\n"
                       "  --extra DIR       further speech: the mono 16-bit WAV files of DIR, at any rate\n"
                       "  --repeats N       timed passes, the fastest counts\n"
                       "  --seed N          the seed of the lost frames\n"
                       "  --peers yes|no    no: our codec only, at 8000 Hz\n"
                       "  --help            this text\n",
                       stdout);
            return 0;
        default:
            // getopt_long returns '?' for an unknown option or a missing argument.
            return usage(); // getopt has said why
        }
        if (!valid) return usage();
    }
    // Arguments that are not options are refused.
    if (optind < argc) {
        std::fprintf(stderr, "codec_bench: unexpected argument '%s'\n", argv[optind]);
        return usage();
    }
    if (opt.corpus.holdEvery < 2) {
        std::fprintf(stderr, "codec_bench: --hold-every takes 2 or more\n");
        return usage();
    }
    // -1 tells main to go on with the run.
    return -1;
}

// Our codec always comes first, and main relies on results[0] being ours in the table of input
// rates. Each codec is measured against the input itself, at 8000 Hz.
std::vector<CodecResult> PeerResults(BenchCodec& ours, const std::vector<std::vector<int16_t>>& speech,
                                     const std::vector<std::string>& speakers, const Options& opt) {
    std::vector<CodecResult> results;
    results.push_back(Measure(ours, 8000, speech, speech, true, kLossCount, speakers, opt));
    if (!opt.peers) return results;
    SpeexCodec speexPlain(false), speexEnhanced(true);
    GsmCodec gsm;
    MuLawCodec muLaw;
    for (BenchCodec* codec : std::initializer_list<BenchCodec*>{&speexPlain, &speexEnhanced, &gsm, &muLaw}) {
        results.push_back(Measure(*codec, 8000, speech, speech, true, kLossCount, speakers, opt));
    }
    return results;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    // A status of 0 or more ends the run at once: 0 after --help, 2 on a usage error.
    if (const int status = ParseOptions(argc, argv, opt); status >= 0) return status;
    PluginCodec ours;
    std::string error;
    if (!ours.Load(opt.plugin, error)) {
        std::fprintf(stderr, "codec_bench: cannot load %s: %s\n", opt.plugin.c_str(), error.c_str());
        return 1;
    }
    qdcodec::SpeechCorpus corpus;
    if (!qdcodec::LoadSpeechCorpus(opt.corpus, corpus, error)) {
        std::fprintf(stderr, "codec_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::vector<int16_t>> speech;
    std::vector<std::string> speakers;
    // speech and speakers stay parallel, one entry per validation file.
    for (const auto& f : corpus.validation) {
        speech.push_back(f.samples);
        speakers.push_back(f.speaker);
    }
    if (speech.empty()) {
        std::fprintf(stderr, "codec_bench: no validation speech under %s\n", opt.corpus.sounds.c_str());
        return 1;
    }
    const double seconds = Seconds(speech);

    std::printf("## Validation speech: %zu held-aside prompts (%.1f min), 8000 Hz\n\n", speech.size(), seconds / 60.0);
    const std::vector<CodecResult> results = PeerResults(ours, speech, speakers, opt);
    std::printf("Perceptual score per speaker\n\n");
    PrintSpeakerTable(results);
    std::printf("\nAll prompts\n\n");
    PrintPerceptualTable(results, kLossCount);
    std::printf("\n");
    PrintQualityTable(results, kLossCount);
    std::printf("\nLosses: the same random 20 ms frames for every codec (seed %u). Concealment:\n", opt.seed);
    for (const CodecResult& r : results) std::printf("- %s: %s.\n", r.name.c_str(), r.concealment.c_str());
    std::printf("\n");
    PrintSpeedTable(results, seconds);
    std::fflush(stdout);

    // The higher input rates, made from the same speech. At all three the codec takes 1760 samples at
    // 88200 Hz per frame and keeps every eleventh: its output is 8018.18 Hz speech read as 8000 Hz, so
    // the reference is the speech resampled to 8018.18 Hz.
    if (opt.peers) {
        // 88200 / 11 is 8018.18, the rate the comment above gives for the codec's output.
        std::vector<std::vector<int16_t>> reference8018;
        for (const auto& s : speech) reference8018.push_back(Resample(s, 8000, 88200, 11));
        std::printf("\n## Our codec at every input rate (the same speech, resampled by libspeexdsp), no losses\n\n");
        std::printf("| input rate | reference | delay | segSNR | LSD | segSNR against the high-passed reference "
                    "| encoder (x real time) |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        // The 8000 Hz row reuses our codec's earlier results rather than measuring again.
        std::printf("| 8000 | input | %.1f | %s | %s | %s | %.0f |\n", results[0].delay.Total(),
                    Fixed(results[0].raw[0].snr.Mean()).c_str(), Fixed(results[0].raw[0].lsd.Mean()).c_str(),
                    Fixed(results[0].highPassed[0].snr.Mean()).c_str(), seconds / results[0].encode.seconds);
        for (int rate : {11025, 22050, 44100}) {
            std::vector<std::vector<int16_t>> input;
            for (const auto& s : speech) input.push_back(Resample(s, 8000, static_cast<uint32_t>(rate)));
            // Clean decoding only, and no speakers. The 8018.18 Hz reference is also the one
            // high-passed for the last quality column.
            const CodecResult r = Measure(ours, rate, input, reference8018, true, 1, {}, opt);
            // The speed divides the 8000 Hz speech length by the CPU time, so every rate is
            // compared over the same stretch of speech.
            std::printf("| %d | speech at 8018.18 Hz | %.1f | %s | %s | %s | %.0f |\n", rate, r.delay.Total(),
                        Fixed(r.raw[0].snr.Mean()).c_str(), Fixed(r.raw[0].lsd.Mean()).c_str(),
                        Fixed(r.highPassed[0].snr.Mean()).c_str(), seconds / r.encode.seconds);
            std::fflush(stdout);
        }
    }

    if (!opt.extra.empty()) {
        std::vector<std::vector<int16_t>> extra;
        std::vector<std::string> names;
        // Only entries whose extension is exactly ".wav" are read. A directory that cannot be
        // opened makes directory_iterator throw.
        for (const auto& entry : fs::directory_iterator(opt.extra)) {
            if (entry.path().extension() == ".wav") names.push_back(entry.path().string());
        }
        // Sorted so files are read and reported in a stable order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            qdcodec::PcmSignal signal;
            // One unreadable file ends the whole run with status 1.
            if (!qdcodec::ReadWav(name, signal, error)) {
                std::fprintf(stderr, "codec_bench: %s: %s\n", name.c_str(), error.c_str());
                return 1;
            }
            // Files at other rates are resampled to 8000 Hz, so every codec measured here sees the
            // same rate.
            extra.push_back(signal.sampleRate == 8000
                                ? std::move(signal.samples)
                                : Resample(signal.samples, static_cast<uint32_t>(signal.sampleRate), 8000));
        }
        if (!extra.empty()) {
            std::printf("\n## Further speech: %zu files of %s (%.1f min), 8000 Hz\n\n", extra.size(), opt.extra.c_str(),
                        Seconds(extra) / 60.0);
            // Without speakers, no speaker table is printed, and PeerResults leaves the
            // per-speaker scores unfilled.
            const std::vector<CodecResult> more = PeerResults(ours, extra, {}, opt);
            PrintPerceptualTable(more, kLossCount);
            std::printf("\n");
            PrintQualityTable(more, kLossCount);
        }
    }
    return 0;
}
