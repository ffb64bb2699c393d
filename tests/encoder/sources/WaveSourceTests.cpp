// WAV sources: recognition, the header checks and their messages, widening, and reading to the end.
#include <fstream>

#include "SourceTest.h"

namespace {

using WaveSource = SourceTest;

// One header check: the fields passed to WaveFile, then the state and the single message box that
// opening such a file must give.
struct HeaderCase {
    const char* name;
    std::uint16_t tag, channels;
    std::uint32_t rate;
    std::uint16_t bits;
    std::int64_t claimed; // -1: the data's own size
    int state;
    const char* message; // null: no box
};

// Google Test uses this overload to print the case by its name in failure output instead of its
// raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class WaveHeaders : public SourceTest, public ::testing::WithParamInterface<HeaderCase> {};

} // namespace

// Every case carries 100 data bytes of 0x80. Only the header fields differ between cases.
TEST_P(WaveHeaders, StateAndMessageOfASource) {
    const HeaderCase& c = GetParam();
    auto file = OpenBytes(WaveFile(c.tag, c.channels, c.rate, c.bits, std::vector<std::uint8_t>(100, 0x80), c.claimed));
    EXPECT_EQ(file->GetState(), c.state);
    if (c.message) {
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(ShownTexts().empty());
    }
}

// A declared data size equal to the 100 bytes present is accepted, while 101, or a size near the
// top of 32 bits, is reported as the wrong length. Format tags 2 and 3 are refused whatever their
// width. 0x0101 channels and 0x0108 bits are refused although their low byte is 1 or 8, so the
// whole 16-bit field is what counts. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Headers, WaveHeaders,
    ::testing::Values(HeaderCase{"Mono16", 1, 1, 22050, 16, -1, CAudioFile::kPcm, nullptr},
                      HeaderCase{"Mono8", 1, 1, 8000, 8, -1, CAudioFile::kPcm, nullptr},
                      HeaderCase{"DataEndsAtTheFileEnd", 1, 1, 44100, 16, 100, CAudioFile::kPcm, nullptr},
                      HeaderCase{"DataPastTheFileEnd", 1, 1, 8000, 16, 101, CAudioFile::kReported,
                                 "The header of the source file reports the wrong length."},
                      HeaderCase{"DataSizeNearFourGigabytes", 1, 1, 8000, 16, 0xFFFFFFF0, CAudioFile::kReported,
                                 "The header of the source file reports the wrong length."},
                      HeaderCase{"Stereo", 1, 2, 8000, 16, -1, CAudioFile::kReported,
                                 "The source file is not monophonic."},
                      HeaderCase{"Rate16000", 1, 1, 16000, 16, -1, CAudioFile::kReported,
                                 "The source file uses an unsupported sampling rate."},
                      HeaderCase{"TwelveBits", 1, 1, 8000, 12, -1, CAudioFile::kReported,
                                 "The source file uses an unsupported sample width."},
                      HeaderCase{"FloatTag", 3, 1, 8000, 32, -1, CAudioFile::kReported,
                                 "Cannot open file.  Either the specified source file is damaged \n"
                                 "or it is not a PCM format .WAV file."},
                      HeaderCase{"AdpcmTagFourBits", 2, 1, 8000, 4, -1, CAudioFile::kReported,
                                 "Cannot open file.  Either the specified source file is damaged \n"
                                 "or it is not a PCM format .WAV file."},
                      HeaderCase{"AdpcmTagSixteenBits", 2, 1, 8000, 16, -1, CAudioFile::kReported,
                                 "Cannot open file.  Either the specified source file is damaged \n"
                                 "or it is not a PCM format .WAV file."},
                      HeaderCase{"ChannelFieldWhole", 1, 0x0101, 8000, 16, -1, CAudioFile::kReported,
                                 "The source file is not monophonic."},
                      HeaderCase{"BitsFieldWhole", 1, 1, 8000, 0x0108, -1, CAudioFile::kReported,
                                 "The source file uses an unsupported sample width."}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A stereo file is reported with a message when opened as a source. Opened with true, as a
// destination, the same failing check gives kNotUsable and shows no box.
TEST_F(WaveSource, ChecksFailSilentlyForADestination) {
    auto file = OpenBytes(WaveFile(1, 2, 22050, 16, std::vector<std::uint8_t>(10)), true);
    EXPECT_EQ(file->GetState(), CAudioFile::kNotUsable);
    EXPECT_TRUE(ShownTexts().empty());
}

// The data starts at 44: 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header.
TEST_F(WaveSource, SixteenBitSamplesComeOutUnchangedWithAZeroTail) {
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
    auto file = OpenBytes(WaveFile(1, 1, 22050, 16, Pcm16(samples)));
    ASSERT_EQ(file->GetState(), CAudioFile::kPcm);
    EXPECT_EQ(file->GetDataStart(), 44);
    EXPECT_EQ(file->GetSampleRate(), 22050u);
    std::vector<std::int16_t> out(4, 99);
    ASSERT_EQ(file->ReadSamples(out.data(), 4, file->GetDataStart(), plat::FALSE), 4);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 1, -1, 32767}));
    EXPECT_FALSE(file->IsAtEnd());
    // Position -1 continues from where the last read stopped. Only 2 samples remain, so the count
    // is 2 and the rest of the buffer is zeroed. IsAtEnd turns true only after this short read.
    ASSERT_EQ(file->ReadSamples(out.data(), 4, -1, plat::FALSE), 2);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-32768, 1234, 0, 0}));
    EXPECT_TRUE(file->IsAtEnd());
    // A read at the end returns 0 and still zeroes the whole buffer.
    EXPECT_EQ(file->ReadSamples(out.data(), 4, -1, plat::FALSE), 0);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 0, 0}));
}

// Unsigned 8-bit samples become (b − 128) × 256: 0x80 → 0, 0xFF → 32512, 0x00 → -32768, 0x81 →
// 256. The two samples asked for beyond the data are 0.
TEST_F(WaveSource, EightBitSamplesAreWidened) {
    auto file = OpenBytes(WaveFile(1, 1, 11025, 8, {0x80, 0xFF, 0x00, 0x81}));
    std::vector<std::int16_t> out(6, 99);
    ASSERT_EQ(file->ReadSamples(out.data(), 6, file->GetDataStart(), plat::FALSE), 4);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 32512, -32768, 256, 0, 0}));
}

// A position inside the first 16-bit sample is rounded up to the next one, so the read gives 20
// and not 10.
TEST_F(WaveSource, OddPositionMovesUpToTheNextSample) {
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, Pcm16({10, 20, 30})));
    std::int16_t out[1];
    ASSERT_EQ(file->ReadSamples(out, 1, file->GetDataStart() + 1, plat::FALSE), 1);
    EXPECT_EQ(out[0], 20);
}

// The RIFF size 62 counts WAVE (4), the LIST chunk (8 + 1 + a pad byte), fmt (24), fact (12) and
// data (12). The data is only found if the odd-sized LIST chunk is skipped with its pad byte and
// the fact chunk is skipped as well.
TEST_F(WaveSource, ChunksBeforeAndBetweenAreSkipped) {
    const std::vector<std::uint8_t> bytes = Bytes()
                                                .Tag("RIFF")
                                                .Le32(4 + 10 + 24 + 8 + 12 + 4)
                                                .Tag("WAVE")
                                                .Tag("LIST")
                                                .Le32(1)
                                                .Fill(1, 0)
                                                .Fill(1, 0)
                                                .Tag("fmt ")
                                                .Le32(16)
                                                .Le16(1)
                                                .Le16(1)
                                                .Le32(8000)
                                                .Le32(16000)
                                                .Le16(2)
                                                .Le16(16)
                                                .Tag("fact")
                                                .Le32(4)
                                                .Le32(2)
                                                .Tag("data")
                                                .Le32(4)
                                                .Raw(Pcm16({-5, 5}))
                                                .Get();
    auto file = OpenBytes(bytes);
    ASSERT_EQ(file->GetState(), CAudioFile::kPcm);
    std::int16_t out[2];
    ASSERT_EQ(file->ReadSamples(out, 2, file->GetDataStart(), plat::FALSE), 2);
    EXPECT_EQ(out[0], -5);
    EXPECT_EQ(out[1], 5);
}

// The fmt chunk declares 14 bytes and lacks the bits field. This makes the file unrecognised,
// kNotUsable without a box, not a reported error.
TEST_F(WaveSource, FormatChunkShorterThanItsFieldsIsNotRecognised) {
    const std::vector<std::uint8_t> bytes = Bytes()
                                                .Tag("RIFF")
                                                .Le32(4 + 22 + 12)
                                                .Tag("WAVE")
                                                .Tag("fmt ")
                                                .Le32(14)
                                                .Le16(1)
                                                .Le16(1)
                                                .Le32(8000)
                                                .Le32(16000)
                                                .Le16(2)
                                                .Tag("data")
                                                .Le32(4)
                                                .Raw(Pcm16({1, 2}))
                                                .Get();
    auto file = OpenBytes(bytes);
    EXPECT_EQ(file->GetState(), CAudioFile::kNotUsable);
    EXPECT_TRUE(ShownTexts().empty());
}

// A missing file shows no box, and FormatLength leaves the caller's text as it was.
TEST_F(WaveSource, MissingFileIsNotFoundWithoutAMessage) {
    auto file = Open(m_dir.File("none.wav"));
    EXPECT_EQ(file->GetState(), CAudioFile::kNotFound);
    EXPECT_TRUE(ShownTexts().empty());
    std::string length = "kept";
    file->FormatLength(length, plat::FALSE);
    EXPECT_EQ(length, "kept");
}

// CheckExists looks at the path again, so removing the file after Close turns the state to
// kNotFound.
TEST_F(WaveSource, VanishedFileBecomesNotFound) {
    const std::string path = m_dir.Write("gone.wav", WaveFile(1, 1, 8000, 16, Pcm16({1})));
    auto file = Open(path);
    file->CheckExists();
    EXPECT_EQ(file->GetState(), CAudioFile::kPcm);
    file->Close();
    std::filesystem::remove(path);
    file->CheckExists();
    EXPECT_EQ(file->GetState(), CAudioFile::kNotFound);
}

// Another program may put a file under the path, put another in its place or take it away, whether the object
// holds the file open or not: a look at the path takes what stands there now, in the mode first opened.
TEST_F(WaveSource, ALookAtThePathTakesTheFileThatStandsThereNow) {
    // Both open modes must follow the path in the same way.
    for (const bool readWrite : {false, true}) {
        SCOPED_TRACE(readWrite ? "read-write" : "read only");
        const std::string path = m_dir.File("later.wav");
        auto file = Open(path, readWrite);
        ASSERT_EQ(file->GetState(), CAudioFile::kNotFound);
        m_dir.Write("later.wav", WaveFile(1, 1, 8000, 16, Pcm16({1})));
        file->CheckExists();
        EXPECT_EQ(file->GetState(), CAudioFile::kPcm);
        EXPECT_EQ(file->GetBits(), 16);
        m_dir.Write("other.wav", WaveFile(1, 1, 11025, 8, {0x80, 0x80}));
        // The rename swaps another file in under the same name. The next check reads the new
        // header, 11025 Hz and 8 bits.
        std::filesystem::rename(m_dir.File("other.wav"), path);
        file->CheckExists();
        EXPECT_EQ(file->GetSampleRate(), 11025u);
        EXPECT_EQ(file->GetBits(), 8);
        std::filesystem::remove(path);
        file->CheckExists();
        EXPECT_EQ(file->GetState(), CAudioFile::kNotFound);
        // Appearing, being replaced and vanishing all pass without a message box.
        EXPECT_TRUE(ShownTexts().empty());
    }
}

// Six directories of 60 characters plus separators add 366 characters, which puts the path well
// past 259. The file is written with a stream because the path is too deep for m_dir.Write.
TEST_F(WaveSource, PathsLongerThanTheOldLimitOpen) {
    std::filesystem::path dir = m_dir.Path();
    for (int i = 0; i < 6; ++i) dir /= std::string(60, static_cast<char>('a' + i));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "long.wav").string();
    ASSERT_GT(path.size(), 259u);
    {
        std::ofstream out(path, std::ios::binary);
        const auto bytes = WaveFile(1, 1, 8000, 16, Pcm16({7}));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    auto file = Open(path);
    EXPECT_EQ(file->GetState(), CAudioFile::kPcm);
    EXPECT_EQ(file->GetPath(), path);
}

// The file itself is valid, so the null owner alone causes the "Internal error" box, shown without
// an owner window.
TEST_F(WaveSource, WithoutAnOwnerItReportsInternalError) {
    CAudioFile file(m_dir.Write("a.wav", WaveFile(1, 1, 8000, 16, Pcm16({1}))).c_str(),
                    static_cast<CAudioFileOwner*>(nullptr), plat::FALSE);
    EXPECT_EQ(file.GetState(), CAudioFile::kReported);
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].text, "Internal error");
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].owner, nullptr);
}

// The stereo source's message box is parented to the owning view's window.
TEST_F(WaveSource, MessagesBelongToTheOwningView) {
    auto file = OpenBytes(WaveFile(1, 2, 8000, 16, Pcm16({1})));
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].owner, m_owner.window);
}
