// qdcodec decode of compressed files: the frames of a file, told by its magic, are decoded in playing
// order whatever its version and header hold; a file whose frames cannot be had whole, or are not the
// plug-in's codec's, is refused with the reason before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClipBytes.h"
#include "DriverRuns.h"

namespace {

using qdcodec::test::CodedVowels;
using qdcodec::test::RunDriver;
using qdcodec::test::SpeechOf;

constexpr size_t kFrameBytes = 20;
constexpr size_t kFrameSamples = 160;

// The coded frames in playing order, made whole "Int4" blocks (the last one filled with zeros).
Bytes WholeBlocks(const Bytes& frames) {
    Bytes natural = frames;
    natural.resize((frames.size() + kInt4Block - 1) / kInt4Block * kInt4Block, 0);
    return natural;
}

V3Clip Version3(const Bytes& frames) {
    V3Clip clip;
    clip.title = "Vowels";
    clip.author = "a test";
    clip.data = frames;
    return clip;
}

// A version-4 file of the delivered codec; interleaved by "Int4", its data is stored in whole blocks.
V4Clip Version4(const Bytes& natural, bool interleaved) {
    V4Clip clip;
    clip.flavor = 1;
    clip.codecId = "14_4";
    clip.granularity = 20;
    clip.bytesPerMinute = 60000;
    clip.title = "Vowels";
    clip.interleaved = interleaved ? 1 : 0;
    clip.interleaverId = interleaved ? "Int4" : "Int0";
    clip.unitBytes = interleaved ? 228 : 240;
    clip.data = interleaved ? Interleave4(natural) : natural;
    return clip;
}

TEST(QdcodecCompressedInput, DecodesToWhatItsFramesDecodeTo) {
    TempDir dir;
    const Bytes frames = CodedVowels(dir);
    ASSERT_EQ(frames.size(), 150 * kFrameBytes);
    ASSERT_EQ(RunDriver("decode", {dir.File("frames"), dir.File("frames.wav")}).status, 0);
    const std::vector<int16_t> reference = SpeechOf(dir.File("frames.wav"));
    ASSERT_EQ(reference.size(), 150 * kFrameSamples);

    const Bytes natural = WholeBlocks(frames);
    const struct {
        const char* name;
        Bytes file;
        size_t frames; // what its data holds in playing order, whole frames
    } inputs[] = {
        {"v3.qd", Build(Version3(frames)), 150},
        {"v4.qd", Build(Version4(frames, false)), 150},
        {"v4-interleaved.qd", Build(Version4(natural, true)), natural.size() / kFrameBytes},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        dir.Write(input.name, input.file);
        const std::string output = dir.File(std::string(input.name) + ".wav");
        // Blocks of 7 frames cross the units the library hands out.
        const ProcessResult r = RunDriver("decode", {"--block", "7", dir.File(input.name), output});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<int16_t> decoded = SpeechOf(output);
        ASSERT_EQ(decoded.size(), input.frames * kFrameSamples);
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), decoded.begin()));
    }
}

TEST(QdcodecCompressedInput, FilesItCannotDecodeAreRefused) {
    TempDir dir;
    const Bytes frames = CodedVowels(dir);
    ASSERT_FALSE(frames.empty());
    const Bytes natural = WholeBlocks(frames);

    V4Clip otherCodec = Version4(natural, true);
    otherCodec.flavor = 2;
    otherCodec.codecId = "28_8";
    V4Clip otherRate = Version4(frames, false);
    otherRate.rate = 11025u << 16;
    V3Clip cutShort = Version3(frames);
    cutShort.dataLength = static_cast<uint32_t>(frames.size() + kFrameBytes);
    V4Clip partBlock = Version4(natural, true);
    partBlock.data = Concat(partBlock.data, Bytes(kFrameBytes, 0));
    V4Clip unknownInterleaver = Version4(natural, true);
    unknownInterleaver.interleaverId = "Int5";
    V3Clip unfinished = Version3(frames);
    unfinished.dataLength = 0;

    const struct {
        const char* name;
        Bytes file;
        std::string says;
    } inputs[] = {
        {"other-codec.qd", Build(otherCodec), "holds frames of codec flavor 2"},
        {"other-rate.qd", Build(otherRate), "states 11025 Hz 16-bit 1-channel speech"},
        {"cut-short.qd", Build(cutShort), "is cut short"},
        {"part-block.qd", Build(partBlock), "is cut short"},
        {"unknown-interleaver.qd", Build(unknownInterleaver), "their interleaving is unknown"},
        {"unfinished.qd", Build(unfinished), "qdx -f mends"},
        {"version-5.qd", Concat(Preamble(5), frames), "as a compressed file"},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        dir.Write(input.name, input.file);
        const std::string output = dir.File(std::string(input.name) + ".wav");
        const ProcessResult r = RunDriver("decode", {dir.File(input.name), output});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(dir.File(input.name)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(input.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(output));
    }

    // Its header is read by seeking, which a pipe cannot.
    dir.Write("v3.qd", Build(Version3(frames)));
    const ProcessResult r = qdcodec::test::RunScript(dir, "cat v3.qd | QDCODEC decode /dev/stdin piped.wav");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("/dev/stdin is a compressed file on a pipe"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.Exists("piped.wav"));
}

} // namespace
