// Compressed sources: opened through the file library, paired with their codec plug-in, drawn through its
// decoder and read as coded bytes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ClipWriting.h"
#include "SourceTest.h"
#include "qdclip/ClipFile.h"

namespace {

// Defaults describe a flavor-1 clip with codec id "lpcJ" and the selective-record flag set.
struct Clip {
    std::uint16_t flavor = 1;
    const char* id = "lpcJ";
    std::uint8_t flags = CLIPFLAG_SELECTIVE_RECORD;
    std::vector<std::uint8_t> frames;
};

// Version 3 for flavor 1, else version 4, written through the library.
void WriteClip(const std::string& path, const Clip& clip) {
    // The version written decides which header fields apply; version 3 is what the first test
    // expects GetReadVersion to report.
    const std::uint16_t version = clip.flavor == 1 ? 3 : 4;
    std::unique_ptr<CClipFile> file(CreateFileForWriting(path.c_str(), version));
    ASSERT_TRUE(file);
    file->SetTitle("Talk");
    file->SetAuthor("Tests");
    file->SetCopyright("(c) Tests");
    file->SetCodec(clip.flavor, clip.id);
    file->SetGranularity(20);
    file->SetFlags(clip.flags);
    // The rate is 16.16 fixed point: 8000 << 16 means 8000 Hz.
    file->SetRateFixed(8000u << 16);
    // 60000 bytes per minute is 1000 bytes per second, so a 1000-byte clip lasts one second.
    file->SetBytesPerMinute(60000);
    file->SetBytesPerMinute2(60000);
    file->SetBits(16);
    file->SetChannels(1);
    // Interleaving is set only for version 4 headers.
    if (version == 4) {
        file->SetInterleaved(0);
        file->SetInterleaver("Int0");
    }
    // Stops WriteClip at a fatal failure inside WriteWholeClip; the caller continues unless it
    // checks HasFatalFailure.
    ASSERT_NO_FATAL_FAILURE(WriteWholeClip(*file, clip.frames));
}

// One second of a voiced sound (a 150 Hz buzz with noise) coded block by block.
std::vector<std::uint8_t> CodeTone(CCodecDll& codec) {
    // InitEncoder reports bytes of PCM in per block (in / 2 16-bit samples) and coded bytes out
    // per block; on failure the clip has no frames and the size check fails.
    std::int32_t in = 0, out = 0;
    if (!codec.InitEncoder(8000, 16, &in, &out)) return {};
    std::vector<std::uint8_t> frames;
    std::vector<std::int16_t> block(static_cast<std::size_t>(in / 2));
    std::vector<std::uint8_t> coded(static_cast<std::size_t>(out));
    std::uint32_t noise = 12345;
    // One second at 8000 Hz, in whole blocks; integer division drops any remainder.
    for (int b = 0; b < 8000 / (in / 2); ++b) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            const double t = static_cast<double>(b * block.size() + i) / 8000.0;
            // A linear congruential step; its top 10 bits (0 to 1023) minus 512 give noise from
            // -512 to 511.
            noise = noise * 1664525u + 1013904223u;
            double v = 0;
            // Eight harmonics of 150 Hz at 1/h amplitude sum to at most about 2.72, so 4000 times
            // that plus 511 stays below 32767 and the cast does not wrap.
            for (int h = 1; h <= 8; ++h) v += std::sin(2 * 3.14159265358979 * 150 * h * t) / h;
            block[i] = static_cast<std::int16_t>(4000.0 * v + static_cast<double>(noise >> 22) - 512.0);
        }
        codec.Encode(block.data(), coded.data());
        frames.insert(frames.end(), coded.begin(), coded.end());
    }
    // The encoder is freed once, after the last block.
    codec.FreeEncoder();
    return frames;
}

class CompressedSource : public SourceTest {
protected:
    // The fixture owns the codec it creates, and the destructor frees it even when an assertion
    // ends the test early.
    ~CompressedSource() override { delete m_codec; }

    CCodecDll* m_codec = nullptr;
};

} // namespace

TEST_F(CompressedSource, CodedByTheDeliveredPluginOpensDrawsAndReads) {
    const std::string plugin = DeliveredCodecPath();
    ASSERT_TRUE(std::filesystem::exists(plugin)) << plugin << " is missing";
    m_codec = new CCodecDll(plugin.c_str(), &m_frame);
    // Putting the codec in m_frame.codecs lets Open pair the file with it by flavor.
    m_frame.codecs = m_codec;
    Clip clip;
    clip.frames = CodeTone(*m_codec);
    // Asserted before use: every later count (1000 bytes, 240 ms, progress 24) assumes exactly
    // this size.
    ASSERT_EQ(clip.frames.size(), 1000u);
    const std::string path = m_dir.File("tone.qd");
    WriteClip(path, clip);

    auto file = Open(path);
    ASSERT_EQ(file->GetState(), CAudioFile::kCompressed);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_STREQ(file->GetCodecId(), "14_4"); // the header says "lpcJ"
    EXPECT_EQ(file->GetCodec(), m_codec);
    EXPECT_EQ(file->GetTitle(), "Talk");
    EXPECT_EQ(file->GetCopyright(), "(c) Tests");
    EXPECT_TRUE(file->IsSelectiveRecord());
    EXPECT_FALSE(file->IsVelluto());
    EXPECT_EQ(file->GetReadVersion(), 3);
    EXPECT_EQ(file->GetDataEnd(), 1000);
    file->SetCodec(m_codec, plat::FALSE);

    std::string length;
    file->FormatLength(length, plat::FALSE);
    EXPECT_EQ(length, "00:00:01.0");

    // Two signed chars per column, a minimum then a maximum.
    std::vector<signed char> columns(2 * 100, 99);
    RecordingPanel panel;
    file->DrawSignal(columns.data(), 100, &panel, 0, plat::FALSE);
    EXPECT_TRUE(ShownTexts().empty());
    // After drawing, the plug-in is no longer loaded.
    EXPECT_FALSE(m_codec->IsLoaded());
    ASSERT_FALSE(panel.positions.empty());
    // Progress is reported from 0 to the column count, in order.
    EXPECT_EQ(panel.positions.front(), 0);
    EXPECT_EQ(panel.positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(panel.positions.begin(), panel.positions.end()));
    int loud = 0;
    for (int c = 0; c < 100; ++c) {
        EXPECT_LE(columns[2 * c], columns[2 * c + 1]);
        // A column counts as loud when its range spans beyond -8 and 8; the buzz must fill more
        // than half.
        if (columns[2 * c] < -8 && columns[2 * c + 1] > 8) ++loud;
    }
    EXPECT_GT(loud, 50);
    EXPECT_EQ(file->GetProgressTotal(), 1000);

    std::vector<std::int16_t> raw(120);
    // With TRUE the count is in coded bytes: 240 bytes fill the 120-sample buffer and match the
    // clip's first 240 bytes.
    ASSERT_EQ(file->ReadSamples(raw.data(), 240, 0, plat::TRUE), 240);
    EXPECT_EQ(std::memcmp(raw.data(), clip.frames.data(), 240), 0);
    // 240 bytes at 1000 bytes per second is 240 ms.
    EXPECT_EQ(file->GetPositionMs(), 240u);
    file->SetProgressRange(0, 100);
    // 240 of 1000 bytes on a 0..100 range is 24.
    EXPECT_EQ(file->GetProgressPos(0), 24);
    std::string at;
    file->FormatLength(at, plat::TRUE);
    // 240 ms is shown to the tenth of a second as 0.2.
    EXPECT_EQ(at, "00:00:00.2");

    // A seek to a byte offset, and even a zero-move SEEK_CUR, is refused without moving; only a
    // seek back to the start succeeds.
    EXPECT_EQ(file->Seek(5, SEEK_SET), -1);
    EXPECT_EQ(file->Seek(0, SEEK_CUR), -1);
    EXPECT_EQ(file->GetPosition(), 240);
    EXPECT_EQ(file->Seek(0, SEEK_SET), 0);
}

TEST_F(CompressedSource, DecoderOutputBeyondTheRatioIsReportedAndNeverOverruns) {
    // This test plug-in's decoder writes more samples than the coding ratio allows.
    const std::string plugin = InstallTestCodec(m_dir.Path(), "codec_overlong_decode", "qd32over.so");
    m_codec = new CCodecDll(plugin.c_str(), &m_frame);
    m_frame.codecs = m_codec;
    Clip clip;
    clip.flavor = 2;
    clip.id = "over";
    clip.frames.assign(1000, 0x20);
    const std::string path = m_dir.File("over.qd");
    WriteClip(path, clip);

    auto file = Open(path);
    ASSERT_EQ(file->GetState(), CAudioFile::kCompressed);
    EXPECT_STREQ(file->GetCodecId(), "over");
    file->SetCodec(m_codec, plat::FALSE);
    std::vector<signed char> columns(2 * 50, 99);
    // A null panel is accepted, and drawing runs without progress reports.
    file->DrawSignal(columns.data(), 50, nullptr, 0, plat::FALSE);
    const auto texts = ShownTexts();
    ASSERT_FALSE(texts.empty());
    // Every message shown is the overflow report, one or more of them.
    for (const auto& text : texts) EXPECT_EQ(text, "The decoder's buffer has overflowed.");
    // Each column covers 160 decoded samples of 0x20 x 256.
    EXPECT_EQ(columns[0], 0x20);
    EXPECT_EQ(columns[1], 0x20);
}

TEST_F(CompressedSource, WithoutAPluginOfItsFlavorNothingIsDecoded) {
    Clip clip;
    // No codec list is set in m_frame, so flavor 9 finds no plug-in.
    clip.flavor = 9;
    clip.id = "nine";
    clip.frames.assign(200, 0x11);
    const std::string path = m_dir.File("nine.qd");
    WriteClip(path, clip);
    auto file = Open(path);
    ASSERT_EQ(file->GetState(), CAudioFile::kCompressed);
    EXPECT_EQ(file->GetCodec(), nullptr);
    std::vector<signed char> columns(2 * 10, 99);
    file->DrawSignal(columns.data(), 10, nullptr, 0, plat::FALSE);
    // Without a decoder the columns are left as they were.
    EXPECT_EQ(columns[0], 99);
    std::int16_t out[10];
    // Reading coded bytes with no codec fails with -1.
    EXPECT_EQ(file->ReadSamples(out, 20, -1, plat::TRUE), -1);
}

TEST_F(CompressedSource, OpenedForWritingWithoutMessages) {
    Clip clip;
    clip.frames.assign(400, 0x33);
    const std::string path = m_dir.File("dest.qd");
    WriteClip(path, clip);
    // Opening for writing reads the header and data length but shows no messages.
    auto file = Open(path, true);
    EXPECT_EQ(file->GetState(), CAudioFile::kCompressed);
    EXPECT_EQ(file->GetDataEnd(), 400);
    EXPECT_TRUE(ShownTexts().empty());
}

// Of two plug-ins of the file's flavor, the one its codec id names decodes it (the id in any case); with
// neither named, the first of the flavor.
TEST_F(CompressedSource, DecodedByThePluginItsCodecIdNames) {
    TempDir plugins;
    InstallTestCodec(plugins.Path(), "codec_flavor2a", "qd3202_a.so");
    InstallTestCodec(plugins.Path(), "codec_flavor2b", "qd3202_b.so");
    // FindCodecPlugins builds a list in m_frame.codecs from the directory's plug-ins.
    ASSERT_TRUE(FindCodecPlugins(plugins.Path().c_str(), &m_frame.codecs, &m_frame));
    // The custom deleter frees the whole list when the test ends, even after a failed ASSERT.
    const std::unique_ptr<CCodecDll*, void (*)(CCodecDll**)> list(&m_frame.codecs, DeleteCodecList);
    const struct {
        const char* id;
        const char* decoder;
    } cases[] = {{"02_a", "Flavor Two A"}, {"02_B", "Flavor Two B"}, {"02_c", "Flavor Two A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Clip clip;
        clip.flavor = 2;
        clip.id = c.id;
        clip.frames.assign(200, 0x20);
        // Each case overwrites the same file before opening it.
        const std::string path = m_dir.File("two.qd");
        WriteClip(path, clip);
        auto file = Open(path);
        ASSERT_EQ(file->GetState(), CAudioFile::kCompressed);
        ASSERT_NE(file->GetCodec(), nullptr);
        EXPECT_EQ(file->GetCodec()->GetName(), c.decoder);
    }
}
