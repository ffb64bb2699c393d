// Where qdcodec writes: standard output ("-"), /dev/stdout and a FIFO take what a file takes, a WAV
// file's sizes written before its samples, as a pipe cannot be gone back to; a WAV file that would
// need more than its 32-bit sizes hold is refused before anything is decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClipBytes.h"
#include "DriverRuns.h"
#include "SparseFile.h"

namespace {

using qdcodec::test::CodedVowels;
using qdcodec::test::RunDriver;
using qdcodec::test::RunScript;

TEST(QdcodecOutput, StandardOutputAndPipesTakeWhatAFileTakes) {
    TempDir dir;
    ASSERT_FALSE(CodedVowels(dir).empty());
    V3Clip clip;
    clip.data = dir.Read("frames");
    dir.Write("in.qd", Build(clip));
    for (const char* file : {"file.wav", "file.raw"}) {
        ASSERT_EQ(RunDriver("decode", {dir.File("frames"), dir.File(file)}).status, 0);
    }
    ASSERT_EQ(RunDriver("decode", {"--loss", "20", dir.File("frames"), dir.File("lossy.wav")}).status, 0);
    const struct {
        const char* script;
        const char* written;
        const char* like;
    } lines[] = {
        {"QDCODEC decode frames - | cat > a.wav", "a.wav", "file.wav"},
        {"QDCODEC decode in.qd - | cat > b.wav", "b.wav", "file.wav"},
        {"QDCODEC decode in.qd /dev/stdout | cat > c.raw", "c.raw", "file.raw"},
        {"mkfifo fifo.wav; cat fifo.wav > d.wav & QDCODEC decode frames fifo.wav; wait $!", "d.wav", "file.wav"},
        {"QDCODEC encode vowels.wav - | cat > e", "e", "frames"},
        // A length known only at the end goes in where the header stands: standard output is a file here.
        {"QDCODEC decode --loss 20 frames - > f.wav", "f.wav", "lossy.wav"},
        {"cat frames | QDCODEC decode /dev/stdin g.wav", "g.wav", "file.wav"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.script);
        const ProcessResult r = RunScript(dir, line.script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(dir.Read(line.written).empty());
        EXPECT_EQ(dir.Read(line.written), dir.Read(line.like));
    }
    EXPECT_FALSE(dir.Exists("-"));

    // On a pipe, a WAV file of a length not known before the end cannot be completed: refused before it begins.
    for (const char* script : {"cat frames | QDCODEC decode /dev/stdin - | cat > h.wav",
                               "QDCODEC decode --loss 20 frames - | cat > h.wav"}) {
        SCOPED_TRACE(script);
        const ProcessResult r = RunScript(dir, script);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot take a WAV header at the end"), std::string::npos) << r.err;
        EXPECT_TRUE(dir.Read("h.wav").empty());
    }
}

// 75 hours of frames, raw or in a compressed file (sparse files, which take no room), would make a WAV file
// whose sizes wrap: refused at once, without a sample decoded, and nothing is written.
TEST(QdcodecOutput, MoreThanAWavFileHoldsIsRefused) {
    TempDir dir;
    constexpr uint64_t kFrames = 75ull * 3600 * 50;
    constexpr uint64_t kDataBytes = kFrames * 20;
    ASSERT_TRUE(WriteSparseFile(dir.File("frames"), kDataBytes, {}));
    V3Fields fields;
    fields.dataLength = static_cast<uint32_t>(kDataBytes);
    const Bytes header = V3File(fields, {});
    ASSERT_TRUE(WriteSparseFile(dir.File("in.qd"), header.size() + kDataBytes, {{0, header}}));
    for (const char* input : {"frames", "in.qd"}) {
        for (const std::string& output : {dir.File("out.wav"), std::string("-")}) {
            SCOPED_TRACE(std::string(input) + " into " + output);
            const ProcessResult r = RunDriver("decode", {dir.File(input), output});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("13500000 frames, more than a WAV file holds"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(dir.Exists("out.wav"));
        }
    }
}

} // namespace
