// Whole runs from every kind of source into version-3 and version-4 files, read back through the library.
#include <gtest/gtest.h>

#include "EngineHost.h"
#include "RunFiles.h"
#include "core/StringIds.h"
#include "qdclip/ClipError.h"

namespace {

// The samples as an 8-bit source holds them.
std::vector<std::int16_t> Narrowed(const std::vector<std::int16_t>& samples) {
    std::vector<std::int16_t> out;
    for (std::int16_t s : samples) out.push_back(static_cast<std::int16_t>((s >> 8) * 256));
    return out;
}

class WholeRun : public EngineTest {
protected:
    // Runs source into out.qd and reads the result.
    ClipContents RunInto(const std::string& source) {
        std::filesystem::remove(File("out.qd"));
        m_view->destination.reset();
        m_frame.statusTexts.clear();
        m_view->SetFiles(source, File("out.qd"));
        EXPECT_TRUE(Run());
        return ReadClip(File("out.qd"));
    }
    void ExpectFinished() {
        EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
        EXPECT_FALSE(m_view->engine.IsEncoding());
        EXPECT_FALSE(m_frame.encoding);
        EXPECT_FALSE(m_frame.stopRequested);
        EXPECT_TRUE(ShownTexts().empty()) << ShownTexts().front();
    }
    // The delivered codec's file of PCM from a source: version 3, fixed format, the form's description.
    void ExpectDeliveredHeader(const ClipContents& clip) {
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.version, 3);
        EXPECT_EQ(clip.flavor, 1);
        EXPECT_EQ(clip.codecId, "lpcJ");
        EXPECT_EQ(clip.granularity, 20u);
        EXPECT_EQ(clip.rateFixed, 8000u << 16);
        EXPECT_EQ(clip.bytesPerMinute, 60000u);
        EXPECT_EQ(clip.bits, 16);
        EXPECT_EQ(clip.channels, 1);
        EXPECT_EQ(clip.interleaved, 0);
        EXPECT_EQ(clip.title, "A Title");
        EXPECT_EQ(clip.author, "An Author");
        EXPECT_EQ(clip.copyright, "A Copyright");
        EXPECT_EQ(clip.flags, CLIPFLAG_VELLUTO);
        EXPECT_EQ(clip.data.size(), clip.dataLength);
    }
    // The decoded speech follows the source's level from frame to frame, at about its loudness.
    static void ExpectCloseTo(const std::vector<std::int16_t>& decoded, const std::vector<std::int16_t>& source,
                              std::uint32_t rate) {
        EXPECT_GT(EnvelopeCorrelation(decoded, source, rate), 0.85);
        EXPECT_NEAR(RelativeLevelDb(decoded, source, 800), 0.0, 12.0);
    }
    // Frames a source of samples gives: whole encoder blocks, the last one padded.
    std::uint32_t FramesFor(std::size_t samples) const {
        const auto block = static_cast<std::size_t>(m_view->codec->GetInBlockBytes() / 2);
        return static_cast<std::uint32_t>((samples + block - 1) / block);
    }
};

struct WaveCase {
    int bits;
    std::uint32_t rate;
};

TEST_F(WholeRun, WaveSourcesOfEachWidthAndRateGiveVersion3Files) {
    ASSERT_NE(Delivered(), nullptr) << "the delivered codec is missing";
    for (const WaveCase c : {WaveCase{16, 8000}, WaveCase{16, 11025}, WaveCase{16, 22050}, WaveCase{16, 44100},
                             WaveCase{8, 8000}, WaveCase{8, 11025}, WaveCase{8, 22050}, WaveCase{8, 44100}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.rate << " Hz");
        ClearBoxes();
        m_view->destination.reset();
        const auto samples = BuzzSignal(c.rate * 3 / 2, c.rate);
        const std::string name = "in" + std::to_string(c.bits) + "_" + std::to_string(c.rate) + ".wav";
        const auto clip = RunInto(Write(name, c.bits == 16 ? Wave16(samples, c.rate) : Wave8(samples, c.rate)));
        ExpectFinished();
        ExpectDeliveredHeader(clip);
        EXPECT_EQ(clip.dataLength, 20 * FramesFor(samples.size()));
        // Exactly what the codec makes of the source's samples, widened to 16 bits.
        EXPECT_TRUE(EncodeAll(*Delivered(), c.bits == 16 ? samples : Narrowed(samples), c.rate) == clip.data);
        const auto decoded = DecodeAll(*Delivered(), clip.data);
        EXPECT_EQ(decoded.size(), clip.dataLength / 20 * 160);
        ExpectCloseTo(decoded, samples, c.rate);
        // The statistics of the run end at the source's end.
        EXPECT_EQ(m_view->output.Field("Complete:"), "(none)");
    }
}

TEST_F(WholeRun, AuAndRawSourcesAreWidenedBeforeCoding) {
    ASSERT_NE(Delivered(), nullptr) << "the delivered codec is missing";
    const auto samples = BuzzSignal(8000 * 2, 8000);
    const auto au = RunInto(Write("in.au", AuMuLaw(samples, 8000)));
    ExpectFinished();
    ExpectDeliveredHeader(au);
    EXPECT_EQ(au.dataLength, 20 * FramesFor(samples.size()));
    ExpectCloseTo(DecodeAll(*Delivered(), au.data), samples, 8000);

    const auto wide = BuzzSignal(22050 * 2, 22050);
    m_view->makeSource = [](const std::string& path, CAudioFileOwner* owner) {
        auto file = std::make_unique<CAudioFile>(path.c_str(), owner, plat::FALSE);
        // What the source format dialog answers for a raw file.
        if (file->GetState() == CAudioFile::kNotUsable) file->SetPcmFormat(22050, 16, CAudioFile::kPcm);
        return file;
    };
    m_view->destination.reset();
    const auto raw = RunInto(Write("in.raw", Raw16(wide)));
    ExpectFinished();
    ExpectDeliveredHeader(raw);
    EXPECT_EQ(raw.dataLength, 20 * FramesFor(wide.size()));
    EXPECT_TRUE(EncodeAll(*Delivered(), wide, 22050) == raw.data);
    ExpectCloseTo(DecodeAll(*Delivered(), raw.data), wide, 22050);
}

struct InterleaveCase {
    const char* codec;
    bool errorCorrection;
    std::uint16_t flavor;
    bool interleaved;
};

TEST_F(WholeRun, OtherFlavorsGiveVersion4FilesInterleavedOnlyByInt4) {
    const auto samples = FrameSteps(100);
    const std::string source = Write("steps.wav", Wave16(samples, 8000));
    for (const InterleaveCase c : {InterleaveCase{"28_8", true, 2, true}, InterleaveCase{"28_8", false, 2, false},
                                   InterleaveCase{"36_6", true, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.codec << (c.errorCorrection ? " with" : " without")
                                        << " error correction");
        m_frame.errorCorrection = c.errorCorrection ? plat::TRUE : plat::FALSE;
        m_view->codec = Codec(c.codec);
        m_view->destination.reset();
        const auto clip = RunInto(source);
        ExpectFinished();
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.version, 4);
        EXPECT_EQ(clip.flavor, c.flavor);
        EXPECT_EQ(clip.codecId, c.codec);
        EXPECT_EQ(clip.granularity, 38u);
        EXPECT_EQ(clip.bytesPerMinute, 8000u * 120u / 320u * 38u);
        EXPECT_EQ(clip.interleaved, c.interleaved ? 1 : 0);
        // Interleaved groups of 2736 bytes: the last one completed with coded silence.
        const std::uint32_t expected = c.interleaved ? 2 * 2736 : 100 * 38;
        EXPECT_EQ(clip.dataLength, expected);
        ASSERT_EQ(clip.data.size(), expected);
        if (c.interleaved) {
            EXPECT_EQ(clip.units * clip.unitBytes, 2736);
        }
        // The data chunk at offset 8, then the chunk table.
        ASSERT_EQ(clip.chunkTable.size(), 2u);
        EXPECT_EQ(clip.chunkTable[0], std::make_pair(std::string(".qd4"), 8u));
        EXPECT_EQ(clip.chunkTable[1].first, "QdTC");
        // The test codec gives frame-wise steps back exactly, in playing order.
        const auto decoded = DecodeAll(*m_view->codec, clip.data);
        ASSERT_EQ(decoded.size(), expected / 38 * 160);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), decoded.begin()));
        EXPECT_TRUE(std::all_of(decoded.begin() + static_cast<std::ptrdiff_t>(samples.size()), decoded.end(),
                                [](std::int16_t s) { return s == 0; }));
    }
}

TEST_F(WholeRun, CompressedSourcesAreCopiedFrameForFrame) {
    m_frame.errorCorrection = plat::TRUE;
    m_view->codec = Codec("28_8");
    const auto first = RunInto(Write("steps.wav", Wave16(FrameSteps(150), 8000)));
    ASSERT_EQ(first.interleaved, 1);
    std::filesystem::rename(File("out.qd"), File("coded.qd"));

    m_frame.errorCorrection = plat::FALSE; // a copy keeps the interleaving of its source
    m_view->description.title = "Copied";
    m_view->source.reset();
    m_view->destination.reset();
    m_frame.statusTexts.clear();
    const auto copy = RunInto(File("coded.qd"));
    ExpectFinished();
    EXPECT_EQ(m_frame.statusTexts.front(), IDS_STATUS_COPYING);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(copy.title, "Copied");
    EXPECT_EQ(copy.interleaved, 1);
    // Nothing coded again and no silence added: the same frames in the same order.
    EXPECT_EQ(copy.dataLength, first.dataLength);
    EXPECT_EQ(copy.data, first.data);
}

TEST_F(WholeRun, CopyOfADeliveredCodecFileKeepsItsFrames) {
    ASSERT_NE(Delivered(), nullptr) << "the delivered codec is missing";
    const auto first = RunInto(Write("buzz.wav", Wave16(BuzzSignal(8000 * 2 + 77, 8000), 8000)));
    std::filesystem::rename(File("out.qd"), File("coded.qd"));
    m_view->source.reset();
    m_view->destination.reset();
    const auto copy = RunInto(File("coded.qd"));
    ExpectFinished();
    ExpectDeliveredHeader(copy);
    EXPECT_EQ(copy.data, first.data);
}

struct SizeCase {
    int bits;
    std::size_t dataBytes;
    std::uint32_t coded;
};

// 320 PCM bytes per coded frame of 20 bytes; the last block is padded with silence and still coded. The
// codec's decoder carries three lost frames into every call: more than one block, so nothing of it is drawn,
// and no buffer is overrun.
TEST_F(WholeRun, OutputSizeCountsThePaddedLastBlock) {
    m_view->codec = Codec("lost");
    for (const SizeCase c : {SizeCase{16, 1000, 80}, SizeCase{8, 480, 60}}) {
        SCOPED_TRACE(c.bits);
        m_view->source.reset();
        m_view->destination.reset();
        m_view->output = FakePanel();
        const auto samples = FrameSteps(4);
        const auto count = static_cast<std::ptrdiff_t>(c.dataBytes * 8 / static_cast<std::size_t>(c.bits));
        const std::vector<std::int16_t> part(samples.begin(), samples.begin() + count);
        const auto clip = RunInto(Write("short.wav", c.bits == 16 ? Wave16(part, 8000) : Wave8(part, 8000)));
        ExpectFinished();
        EXPECT_EQ(clip.dataLength, c.coded);
        EXPECT_EQ(m_view->output.samplesAdded, 0u);
    }
}

} // namespace
