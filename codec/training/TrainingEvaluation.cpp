// The validation: the held-aside files through the float encoder and the integer decoder, clean and
// with frame losses, and the comparison of two table sets on them.
#include "Training.h"

#include <cstdio>

#include "DecoderTableDerivation.h"
#include "FrameDecoder_FIX.h"
#include "PerceptualQuality.h"

namespace qdcodec::training {
namespace {

// Decodes in blocks with the frames that `lost` marks missing, concealed by the decoder.
std::vector<int16_t> DecodeWithLosses(FrameDecoder& decoder, const std::vector<uint8_t>& frames,
                                      const std::vector<bool>& lost) {
    // Only whole frames count: trailing bytes short of kFrameBytes are ignored, and `lost` must
    // hold at least this many entries.
    const int count = static_cast<int>(frames.size() / kFrameBytes);
    // The buffer has room for kMaxCarriedLost frames beyond the input. Its final length is
    // whatever the decoder reports as written, applied by the resize at the end.
    std::vector<int16_t> out(static_cast<size_t>(count + kMaxCarriedLost) * kFrameSamples);
    size_t written = 0;
    // Frames go to the decoder in blocks of kDecodeBlock, and the last block may be shorter. If
    // kDecodeBlock were 8, then 19 frames would decode as 8, 8 and 3.
    for (int first = 0; first < count; first += kDecodeBlock) {
        const int n = std::min(kDecodeBlock, count - first);
        uint32_t mask = 0;
        for (int i = 0; i < n; ++i) {
            // A set bit i marks frame first + i as received, and a lost frame leaves its bit
            // clear. The mask is 32 bits wide, so a block may not exceed 32 frames.
            if (!lost[static_cast<size_t>(first + i)]) mask |= 1u << i;
        }
        // DecodeFrames returns the number of samples it wrote. `written` advances by that number
        // rather than by n frames, so concealment can make a block's output longer or shorter than
        // its input.
        written += static_cast<size_t>(decoder.DecodeFrames(&frames[static_cast<size_t>(first) * kFrameBytes], n,
                                                            &out[written], CFrameMask(mask)));
    }
    // This drops the unused tail of the buffer.
    out.resize(written);
    return out;
}

} // namespace

Validation Validate(const std::vector<SpeechFile>& files, const ExcitationTables& tables, int threads) {
    // The integer decoder's tables are derived once from the float tables and shared by every
    // file's decoder across all threads.
    auto decoderTables = std::make_unique<DecoderTables>();
    DeriveDecoderTables(tables, *decoderTables);
    // Each file has its own result slot, so threads write only their own entry. The slots are
    // summed on this thread after ForEachFile returns.
    struct FileResult {
        SegmentalSnrResult snr, lsd;
        double perceptual[kValidationLossCount] = {};
    };
    std::vector<FileResult> results(files.size());
    ForEachFile(files.size(), threads, [&](size_t i, int) {
        // Each file gets a fresh float encoder at 8000 Hz with the tables under test. Its frames
        // are then decoded by the integer decoder.
        auto encoder = std::make_unique<SpeechEncoder>();
        encoder->Init(8000, tables);
        std::vector<uint8_t> frames;
        EncodeFile(*encoder, files[i].samples, &frames);
        FrameDecoder decoder(*decoderTables);
        decoder.Reset();
        // The clean decode runs frame by frame over whole frames only, with no loss mask.
        std::vector<int16_t> decoded(frames.size() / kFrameBytes * kFrameSamples);
        for (size_t f = 0; f * kFrameBytes < frames.size(); ++f) {
            decoder.DecodeOneFrame(&frames[f * kFrameBytes], &decoded[f * kFrameSamples]);
        }
        // Segmental SNR compares against a high-passed reference. The spectral distance and the
        // perceptual score compare against the raw samples.
        results[i].snr = SegmentalSnr(HighPassReference(files[i].samples), decoded);
        results[i].lsd = LogSpectralDistance(files[i].samples, decoded);
        // Slot 0 of `perceptual` is the clean score. Slots 1 onward follow kValidationLosses, one
        // loss rate each.
        results[i].perceptual[0] = PerceptualQuality(files[i].samples, decoded).score;
        const int count = static_cast<int>(frames.size() / kFrameBytes);
        for (int l = 1; l < kValidationLossCount; ++l) {
            // The reset clears the state left by the clean decode or the previous loss rate, so
            // each lossy run starts like a new stream.
            decoder.Reset();
            // The loss pattern depends on the frame count, the file index and the loss slot as
            // passed, so each file and rate get their own pattern.
            const auto lossy = DecodeWithLosses(decoder, frames, FrameLosses(count, i, l, 1, kValidationLosses[l]));
            results[i].perceptual[l] = PerceptualQuality(files[i].samples, lossy).score;
        }
    });
    Validation total;
    // SNR and spectral distance are pooled as sums over segments across all files, not as per-file
    // averages, so longer files weigh more.
    for (size_t i = 0; i < files.size(); ++i) {
        const FileResult& r = results[i];
        total.snr.sumDb += r.snr.sumDb;
        total.snr.segments += r.snr.segments;
        total.lsd.sumDb += r.lsd.sumDb;
        total.lsd.segments += r.lsd.segments;
        // Perceptual scores are grouped by the file's speaker for each loss slot separately.
        for (int l = 0; l < kValidationLossCount; ++l) total.perceptual[l].Add(files[i].speaker, r.perceptual[l]);
    }
    return total;
}

std::string PerceptualSummary(const Validation& v) {
    // `scores` formats one value per loss slot with three decimals, joined by " / ", for example
    // "3.812 / 3.401 / 2.950".
    auto scores = [&](auto score) {
        std::string text;
        for (int l = 0; l < kValidationLossCount; ++l) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%s%.3f", l ? " / " : "", score(v.perceptual[l]));
            text += buf;
        }
        return text;
    };
    std::string text;
    // The speaker index s is used in every loss slot, in the order of slot 0's speaker list.
    const std::vector<std::string>& speakers = v.perceptual[0].Speakers();
    for (size_t s = 0; s < speakers.size(); ++s) {
        text += speakers[s] + " " + scores([&](const SpeakerScores& p) { return p.Mean(s); }) + ", ";
    }
    // With a single speaker the trailing ", " is cut and no mean follows. With no speakers the
    // text is empty and stays empty.
    if (speakers.size() < 2) return text.substr(0, text.size() - 2);
    // With two or more speakers the last ", " stays, followed by the mean over speakers for each
    // loss slot.
    return text + "mean " + scores([](const SpeakerScores& p) { return p.MeanOverSpeakers(); });
}

void PrintComparison(const Validation& ours, const Validation& theirs, const std::string& theirName) {
    std::printf("against %s: perceptual score, these tables less those (spread over resamples of the "
                "speaker's files; first half of the files less second half)\n",
                theirName.c_str());
    // This is indexed by Sign() + 1, so a Sign() of -1, 0 or 1 picks "worse", "within the noise"
    // or "better".
    static const char* const kSigns[] = {"worse", "within the noise", "better"};
    bool beat = true;
    const std::vector<std::string>& speakers = ours.perceptual[0].Speakers();
    for (size_t s = 0; s < speakers.size(); ++s) {
        for (int l = 0; l < kValidationLossCount; ++l) {
            // The comparison is per speaker and per loss slot, between the two sets' score lists
            // for that speaker.
            const ScoreDifference d = CompareScores(ours.perceptual[l].Scores(s), theirs.perceptual[l].Scores(s));
            std::printf("  %-10s %3.0f %% loss  %+.3f (%.3f; %+.3f)  %s\n", speakers[s].c_str(),
                        kValidationLosses[l] * 100.0, d.mean, d.spread, d.halves, kSigns[d.Sign() + 1]);
            // The clean slot counts as a win only when it is strictly better. A lossy slot only
            // has to be not worse, so "within the noise" under loss still allows "yes".
            if (l == 0 ? d.Sign() <= 0 : d.Sign() < 0) beat = false;
        }
    }
    // The mean-over-speakers differences are printed for information only and do not affect
    // `beat`.
    std::printf("  mean over speakers");
    for (int l = 0; l < kValidationLossCount; ++l) {
        std::printf("%s%+.3f", l ? " / " : " ",
                    ours.perceptual[l].MeanOverSpeakers() - theirs.perceptual[l].MeanOverSpeakers());
    }
    std::printf("\n  these tables beat those on every speaker: %s\n", beat ? "yes" : "no");
}

} // namespace qdcodec::training
