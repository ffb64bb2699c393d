// Positions, panel columns, lengths and the drawing of an uncompressed file into panel columns.
#include "SourceTest.h"

namespace {

using SourcePosition = SourceTest;

} // namespace

// Each position maps to position × columns / total. Here 1000000 × 300 / 2000000 = 150, and a
// position beyond the total still lands on the last column, 299, not outside the range.
TEST_F(SourcePosition, ProgressColumnsScaleLargeTotals) {
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, Pcm16({1, 2})));
    file->SetProgressRange(2000000, 300);
    EXPECT_EQ(file->GetProgressPos(1000000), 150);
    EXPECT_EQ(file->GetProgressPos(3000000), 299);
    // 1999999999 × 1000 / 2000000000 is 999.9995, so the column is 999 only if the product is
    // computed wide enough and then truncated.
    file->SetProgressRange(2000000000, 1000);
    EXPECT_EQ(file->GetProgressPos(1999999999), 999); // the product would pass 32 bits
    EXPECT_EQ(file->GetProgressPos(1000000000), 500);
    // A total of 0 stands for the data length: two 16-bit samples make 4 bytes.
    file->SetProgressRange(0, 10);
    EXPECT_EQ(file->GetProgressTotal(), 4); // 0: the data length
}

// 160000 bytes of 16-bit mono at 8000 Hz are 80000 samples, or 10 s. The 8-bit file of 11025 × 3
// bytes is 3 s.
TEST_F(SourcePosition, LengthAndPositionTimes) {
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, std::vector<std::uint8_t>(160000)));
    std::string text;
    // With FALSE the text is the whole length. With TRUE, below, it is the current position, which
    // reading 800 samples at 8000 Hz moved to 100 ms.
    file->FormatLength(text, plat::FALSE);
    EXPECT_EQ(text, "00:00:10.0");
    std::vector<std::int16_t> out(800);
    ASSERT_EQ(file->ReadSamples(out.data(), 800, file->GetDataStart(), plat::FALSE), 800);
    EXPECT_EQ(file->GetPositionMs(), 100u);
    file->FormatLength(text, plat::TRUE);
    EXPECT_EQ(text, "00:00:00.1");

    auto narrow = OpenBytes(WaveFile(1, 1, 11025, 8, std::vector<std::uint8_t>(11025 * 3)), false, "narrow.wav");
    narrow->FormatLength(text, plat::FALSE);
    EXPECT_EQ(text, "00:00:03.0");
    // 441 samples at 11025 Hz are 40 ms.
    ASSERT_EQ(narrow->ReadSamples(out.data(), 441, narrow->GetDataStart(), plat::FALSE), 441);
    EXPECT_EQ(narrow->GetPositionMs(), 40u);
}

// The ramp only rises, so each column's low is its first sample and its high is its last. The
// expected cells are those divided by 256 and truncated: column 0 gives -25600 / 256 = -100 and
// -20532 / 256 = -80.
TEST_F(SourcePosition, DrawSignalFillsEachColumnWithItsExtremes) {
    // 1000 samples: column c of 10 covers samples 100c to 100c + 99, a ramp from -25600 + 5120c.
    std::vector<std::int16_t> samples(1000);
    for (int i = 0; i < 1000; ++i) {
        samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(-25600 + 51 * i + i / 5);
    }
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, Pcm16(samples)));
    // Twelve low/high pairs preset to 99, so any cell the drawing does not touch still shows 99.
    std::vector<signed char> columns(2 * 12, 99);
    RecordingPanel panel;
    // The 2 is the first column pair written, so pairs 2 to 11 take the ten columns. The panel's
    // positions run from 2 to 12, and the progress total is 1000 samples × 2 bytes = 2000.
    file->DrawSignal(columns.data(), 10, &panel, 2, plat::FALSE);
    EXPECT_EQ(columns[0], 99); // before the first column asked for
    for (int c = 0; c < 10; ++c) {
        const int low = samples[static_cast<std::size_t>(100 * c)];
        const int high = samples[static_cast<std::size_t>(100 * c + 99)];
        EXPECT_EQ(columns[static_cast<std::size_t>(2 * (2 + c))], low / 256) << c;
        EXPECT_EQ(columns[static_cast<std::size_t>(2 * (2 + c) + 1)], high / 256) << c;
    }
    EXPECT_EQ(panel.positions.front(), 2);
    EXPECT_EQ(panel.positions.back(), 12);
    EXPECT_EQ(file->GetProgressTotal(), 2000);
    EXPECT_GT(m_frame.pumps, 0);
}

// With three samples for eight columns, the checked cells carry the samples divided by 256: -32768
// → -128, 32767 → 127, 512 → 2. From cell 6 on no sample remains, and every cell is 0. A null
// panel with start 0 is accepted.
TEST_F(SourcePosition, ShortFileLeavesTheRemainingColumnsSilent) {
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, Pcm16({-32768, 32767, 512})));
    std::vector<signed char> columns(2 * 8, 99);
    file->DrawSignal(columns.data(), 8, nullptr, 0, plat::FALSE);
    EXPECT_EQ(columns[0], -128);
    EXPECT_EQ(columns[1], -128);
    EXPECT_EQ(columns[2], 127);
    EXPECT_EQ(columns[5], 2);
    for (std::size_t i = 6; i < columns.size(); ++i) EXPECT_EQ(columns[i], 0) << i;
}

// The data bytes 0x40 make samples of 0x4040, not zero. An all-zero result therefore shows that
// cancelling before the drawing writes no signal and clears every cell preset to 99.
TEST_F(SourcePosition, CancelledDrawingStopsAndClearsTheRest) {
    auto file = OpenBytes(WaveFile(1, 1, 8000, 16, std::vector<std::uint8_t>(4000, 0x40)));
    m_frame.cancel = plat::TRUE;
    std::vector<signed char> columns(2 * 4, 99);
    file->DrawSignal(columns.data(), 4, nullptr, 0, plat::FALSE);
    EXPECT_EQ(columns, std::vector<signed char>(8, 0));
}
