// Durations from hundredths of a second, rounded half up to tenths with every carry; the PCM format record.
#include <gtest/gtest.h>

#include "core/FormatTime.h"
#include "core/PcmFormat.h"

namespace {

// hundredths is the input duration; noTenths drops the tenths digit from the text.
struct TimeCase {
    std::int32_t hundredths;
    plat::BOOL noTenths;
    const char* expected;
};

class FormatTimeCases : public ::testing::TestWithParam<TimeCase> {};

} // namespace

TEST_P(FormatTimeCases, FormatsWithCarries) {
    // The "stale" contents check that the text is replaced, not appended to.
    std::string out = "stale";
    FormatTime(GetParam().hundredths, out, GetParam().noTenths);
    EXPECT_EQ(out, GetParam().expected);
}

// 12345 hundredths is 123.45 s, rounded half up to 123.5, so 2 min 3.5 s. 950 without tenths gives
// 09, not 10, so tenths are rounded before being dropped; 995 rounds to 10.0 and 8639996 carries
// through seconds, minutes and hours into "1 days"; negatives show zero.
INSTANTIATE_TEST_SUITE_P(
    Durations, FormatTimeCases,
    ::testing::Values(TimeCase{0, plat::FALSE, "00:00:00.0"}, TimeCase{12345, plat::FALSE, "00:02:03.5"},
                      TimeCase{995, plat::FALSE, "00:00:10.0"}, TimeCase{950, plat::TRUE, "00:00:09"},
                      TimeCase{995, plat::TRUE, "00:00:10"}, TimeCase{8640000, plat::FALSE, "1 days 00:00:00.0"},
                      TimeCase{5, plat::FALSE, "00:00:00.1"}, TimeCase{4, plat::FALSE, "00:00:00.0"},
                      TimeCase{8639996, plat::FALSE, "1 days 00:00:00.0"}, TimeCase{-50, plat::FALSE, "00:00:00.0"}));

// Block alignment is channels times bits over 8, and the byte rate is rate times alignment: 44100
// Hz at 16 bits in 2 channels is 4 × 44100 = 176400. SetPcmRate recomputes the byte rate with the
// rate.
TEST(PcmFormat, AverageByteRateFollowsTheBlockAlignmentWhateverTheBits) {
    const plat::WAVEFORMATEX wide = MakePcmFormat(8000, 16);
    EXPECT_EQ(wide.nBlockAlign, 2);
    EXPECT_EQ(wide.nAvgBytesPerSec, 16000u);
    plat::WAVEFORMATEX narrow = MakePcmFormat(11025, 8);
    EXPECT_EQ(narrow.nBlockAlign, 1);
    EXPECT_EQ(narrow.nAvgBytesPerSec, 11025u);
    SetPcmRate(narrow, 22050);
    EXPECT_EQ(narrow.nAvgBytesPerSec, 22050u);
    EXPECT_EQ(MakePcmFormat(44100, 16, 2).nAvgBytesPerSec, 176400u);
}
