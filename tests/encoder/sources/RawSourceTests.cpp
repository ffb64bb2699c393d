// Raw sources: unknown contents wait for a format the user gives, then read from the file's first byte.
#include "SourceTest.h"

namespace {

using RawSource = SourceTest;

} // namespace

// Six bytes with no header read as nothing known: the file waits, unusable and silent, until a
// format is given.
TEST_F(RawSource, UnknownContentsAreNotUsableUntilAFormatIsGiven) {
    const std::vector<std::uint8_t> bytes = Pcm16({100, -100, 200});
    auto file = OpenBytes(bytes, false, "talk.pcm");
    EXPECT_EQ(file->GetState(), CAudioFile::kNotUsable);
    EXPECT_TRUE(ShownTexts().empty());
    ASSERT_TRUE(file->SetPcmFormat(8000, 16, CAudioFile::kPcm));
    EXPECT_EQ(file->GetState(), CAudioFile::kPcm);
    EXPECT_EQ(file->GetDataStart(), 0);
    EXPECT_EQ(file->GetDataEnd(), 6);
    std::vector<std::int16_t> out(4);
    // Four samples are asked for but the file holds 6 bytes, three 16-bit samples, so 3 come back
    // and the fourth slot keeps the zero the vector began with.
    ASSERT_EQ(file->ReadSamples(out.data(), 4, 0, plat::FALSE), 3);
    EXPECT_EQ(out, (std::vector<std::int16_t>{100, -100, 200, 0}));
}

TEST_F(RawSource, MuLawFormat) {
    auto file = OpenBytes({0x00, 0xFF}, false, "talk.raw");
    ASSERT_TRUE(file->SetPcmFormat(8000, 8, CAudioFile::kMuLaw));
    std::int16_t out[2];
    ASSERT_EQ(file->ReadSamples(out, 2, 0, plat::FALSE), 2);
    // In mu-law, byte 0x00 is the most negative level, and 0xFF is zero.
    EXPECT_EQ(out[0], -32124);
    EXPECT_EQ(out[1], 0);
}

TEST_F(RawSource, RefusedFormatIsReportedAndAnotherMayFollow) {
    auto file = OpenBytes({1, 2, 3, 4}, false, "talk.raw");
    // A refused rate leaves the file reported, not closed, so a second format can still be tried.
    EXPECT_FALSE(file->SetPcmFormat(16000, 16, CAudioFile::kPcm));
    EXPECT_EQ(file->GetState(), CAudioFile::kReported);
    EXPECT_FALSE(file->SetPcmFormat(8000, 12, CAudioFile::kPcm));
    // Each refusal shows its own message, in the order the formats were given.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"The source file uses an unsupported sampling rate.",
                                                      "The source file uses an unsupported sample width."}));
    // After two refusals, a format the reader takes still makes the file usable.
    EXPECT_TRUE(file->SetPcmFormat(44100, 8, CAudioFile::kPcm));
    EXPECT_EQ(file->GetState(), CAudioFile::kPcm);
}
