// The settings file's playback and flag keys in whole batch runs: what the form shows, the flags in the
// new file's header, and what the audio device was given to play.
#include <QAbstractButton>
#include <QApplication>

#include "Fixtures.h"
#include "RunFiles.h"
#include "ViewFixture.h"
#include "batch/BatchKeys.h"
#include "plat/fake_wave.h"

namespace {

constexpr std::uint32_t kRate = 8000;
constexpr std::uint8_t kSelectiveRecord = 1;
constexpr std::uint8_t kVelluto = 2;

bool Checked(CTesselView& view, int id) {
    auto* box = qobject_cast<QAbstractButton*>(view.GetDlgItem(id));
    return box != nullptr && box->isChecked();
}

// Every byte the device was given, over all its output sessions.
std::vector<std::uint8_t> PlayedBytes() {
    std::vector<std::uint8_t> played;
    for (const auto& session : plat::FakeWave().outputSessions)
        played.insert(played.end(), session.played.begin(), session.played.end());
    return played;
}

TEST_F(ViewTest, TheBatchKeysSetTheHeaderFlagsAndWhetherTheSourceIsPlayed) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    const std::string source = m_dir.Write("keys.wav", Wave16(speech, kRate));
    const struct {
        const char* keys;
        std::uint8_t flags;
        bool played;
    } cases[] = {
        {"", kVelluto, false},
        {"SelectiveRecord=1\n", kSelectiveRecord | kVelluto, false},
        {"SelectiveRecord=1\nVelluto=0\n", kSelectiveRecord, false},
        {"Velluto=0\n", 0, false},
        {"Play=1\n", kVelluto, true},
        // A batch run draws no signal, so there is no decoded output to play.
        {"Play=1\nPlayStream=2\n", kVelluto, false},
        {"PlayStream=2\n", kVelluto, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        plat::FakeWave().Reset();
        plat::FakeWave().outputTiming = plat::FakeTiming::Immediate;
        m_dir.WriteText("keys.ini", std::string("[Default Settings]\n") + c.keys);
        ASSERT_TRUE(StartBatch({QString::fromStdString(source), QString::fromStdString(File("keys.ini"))}));
        ASSERT_TRUE(DispatchUntil([&] { return !Frame().isVisible(); }));
        EXPECT_EQ(m_app->ExitStatus(0), 0);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        EXPECT_EQ(Checked(View(), 1007), (c.flags & kSelectiveRecord) != 0);
        EXPECT_EQ(Checked(View(), 1016), (c.flags & kVelluto) != 0);
        const ClipContents clip = ReadClip(File("keys.qd"));
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.flags, c.flags);
        EXPECT_EQ(clip.dataLength, (speech.size() + 159) / 160 * 20);
        if (c.played) {
            EXPECT_TRUE(PlayedBytes() == Pcm16(speech)) << PlayedBytes().size() << " bytes played";
        } else {
            EXPECT_TRUE(PlayedBytes().empty()) << PlayedBytes().size() << " bytes played";
        }
        m_app.reset();
    }
    // The help says so.
    const std::string help = DescribeBatchKeys();
    const std::size_t line = help.find("    PlayStream ");
    ASSERT_NE(line, std::string::npos) << help;
    const std::string playStream = help.substr(line, help.find('\n', line) - line);
    EXPECT_NE(playStream.find("2 nothing"), std::string::npos) << help;
    EXPECT_TRUE(playStream.ends_with("still takes as long as its audio)")) << "the line was cut: " << playStream;
}

} // namespace
