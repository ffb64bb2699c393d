// AU sources: 8-bit mu-law or 16-bit big-endian linear PCM by the header's encoding, any other encoding refused by
// its name, with the length checks.
#include "SourceTest.h"

namespace {

using AuSource = SourceTest;

} // namespace

TEST_F(AuSource, DecodedAsMuLaw) {
    // Five mu-law bytes after the standard 24-byte header.
    auto file = OpenBytes(AuFile(8000, 1, {0xFF, 0x80, 0x00, 0x7E, 0xFE}));
    ASSERT_EQ(file->GetState(), CAudioFile::kMuLaw);
    EXPECT_EQ(file->GetBits(), 8);
    EXPECT_EQ(file->GetDataStart(), 24);
    std::vector<std::int16_t> out(6, 99);
    // Six samples are asked for but only five exist: the count is 5, and the sixth slot, preset to
    // 99, is set to 0.
    ASSERT_EQ(file->ReadSamples(out.data(), 6, file->GetDataStart(), plat::FALSE), 5);
    EXPECT_EQ(out, (std::vector<std::int16_t>{0, 32124, -32124, -8, 8, 0}));
}

TEST_F(AuSource, DataOffsetPastTheHeaderIsHonoured) {
    // The last argument moves the data to offset 32, and the single data byte ends it at 33.
    auto file = OpenBytes(AuFile(11025, 1, {0x80}, 32));
    ASSERT_EQ(file->GetState(), CAudioFile::kMuLaw);
    EXPECT_EQ(file->GetDataStart(), 32);
    EXPECT_EQ(file->GetDataEnd(), 33);
}

namespace {

struct LengthCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class AuLengths : public SourceTest, public ::testing::WithParamInterface<LengthCase> {};

} // namespace

TEST_P(AuLengths, ReportTheWrongLength) {
    auto file = OpenBytes(GetParam().bytes);
    // Each malformed header leaves the file in kReported with exactly one message.
    EXPECT_EQ(file->GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{"The header of the source file reports the wrong length."});
}

// Offsets or sizes of 0xFFFFFFF0 would wrap a 32-bit sum back below the file length, so they must
// still be caught. DataPastTheEnd claims 3 data bytes where 2 exist. HeaderCutShort is 12 bytes
// long, with a data offset of 8 that lies inside the 24-byte header.
INSTANTIATE_TEST_SUITE_P(Headers, AuLengths,
                         ::testing::Values(LengthCase{"OffsetPastTheEnd", AuFile(8000, 1, {1, 2}, 4096)},
                                           LengthCase{"OffsetNearFourGigabytes", AuFile(8000, 1, {1, 2}, 0xFFFFFFF0u)},
                                           LengthCase{"DataPastTheEnd", AuFile(8000, 1, {1, 2}, 24, 3)},
                                           LengthCase{"SizeWrapsPastFourGigabytes",
                                                      AuFile(8000, 1, {1, 2}, 24, 0xFFFFFFF0u)},
                                           LengthCase{"HeaderCutShort", Bytes().Tag(".snd").Be32(8).Be32(0).Get()}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(AuSource, StereoAndOddRatesAreRefused) {
    // Each refusal shows one message, and a file name is passed for each case.
    EXPECT_EQ(OpenBytes(AuFile(8000, 2, {1}), false, "stereo.au")->GetState(), CAudioFile::kReported);
    EXPECT_EQ(OpenBytes(AuFile(16000, 1, {1}), false, "rate.au")->GetState(), CAudioFile::kReported);
    // The whole field counts: 257 and 65537 channels are not one.
    EXPECT_EQ(OpenBytes(AuFile(8000, 257, {1}), false, "257.au")->GetState(), CAudioFile::kReported);
    // 257 is 0x101, whose low byte is 1, and 65537 is 0x10001, whose low 16 bits are 1, so a check
    // of only part of the channel field would pass them.
    EXPECT_EQ(OpenBytes(AuFile(8000, 65537, {1}), false, "65537.au")->GetState(), CAudioFile::kReported);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{"The source file is not monophonic.",
                                        "The source file uses an unsupported sampling rate.",
                                        "The source file is not monophonic.", "The source file is not monophonic."}));
}

namespace {

struct EncodingCase {
    const char* name;
    std::uint32_t encoding;
    std::int32_t state;
    std::uint16_t bits;
    std::vector<std::int16_t> samples; // what the data decodes to
    const char* refusal = "";          // the refused encoding as the message names it
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class AuEncodings : public SourceTest, public ::testing::WithParamInterface<EncodingCase> {};

// The same eight bytes after a header with a text field, as a converter writes one (data at offset 44).
const std::vector<std::uint8_t> kEightBytes = {0x7F, 0xFF, 0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF};

} // namespace

TEST_P(AuEncodings, TheEncodingFieldDecidesHowTheDataIsRead) {
    const EncodingCase& c = GetParam();
    // The data starts at offset 44 and the size argument is -1; only the encoding field changes
    // between cases.
    auto file = OpenBytes(AuFile(8000, 1, kEightBytes, 44, -1, c.encoding), false, "talk.au");
    ASSERT_EQ(file->GetState(), c.state);
    if (c.state == CAudioFile::kReported) {
        // Said as what it is, not as a WAV file's fault.
        EXPECT_EQ(ShownTexts(), std::vector<std::string>{"Cannot open file.  The source file is an .AU file of " +
                                                         std::string(c.refusal) +
                                                         " samples; only 8-bit mu-law and 16-bit linear PCM .AU "
                                                         "files can be read."});
        return;
    }
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ(file->GetBits(), c.bits);
    // One more sample than the data holds is asked for, so the extra slot shows the zero fill.
    std::vector<std::int16_t> out(c.samples.size() + 1, 99);
    ASSERT_EQ(file->ReadSamples(out.data(), static_cast<unsigned>(out.size()), file->GetDataStart(), plat::FALSE),
              static_cast<int>(c.samples.size()));
    EXPECT_EQ(out.back(), 0) << "zero-filled past the data";
    out.pop_back();
    EXPECT_EQ(out, c.samples);
}

// Linear16 reads the eight bytes as big-endian pairs: 7FFF is 32767, 8000 is -32768, 0001 is 1 and
// FFFF is -1, giving four samples. MuLaw gives one sample per byte, eight in all. Every other
// encoding is refused by name, and an unknown one by its number.
INSTANTIATE_TEST_SUITE_P(
    Encodings, AuEncodings,
    ::testing::Values(EncodingCase{"Linear16", 3, CAudioFile::kPcm, 16, {32767, -32768, 1, -1}},
                      EncodingCase{"MuLaw", 1, CAudioFile::kMuLaw, 8, {0, 0, 32124, -32124, -32124, -31100, 0, 0}},
                      EncodingCase{"Linear8", 2, CAudioFile::kReported, 0, {}, "8-bit linear PCM"},
                      EncodingCase{"Float", 6, CAudioFile::kReported, 0, {}, "32-bit floating-point"},
                      EncodingCase{"ALaw", 27, CAudioFile::kReported, 0, {}, "8-bit A-law"},
                      EncodingCase{"G721", 23, CAudioFile::kReported, 0, {}, "4-bit G.721 ADPCM"},
                      EncodingCase{"Unnamed", 99, CAudioFile::kReported, 0, {}, "encoding 99"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });
