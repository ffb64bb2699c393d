// Which plug-in decodes a compressed source when two plug-ins share its flavor: the one its codec id names,
// whichever of the two the form or the batch settings had chosen; a source no installed plug-in codes is
// refused.
#include <QApplication>
#include <filesystem>

#include "RunFiles.h"
#include "ViewFixture.h"
#include "codecs/CodecDll.h"
#include "settings/Preferences.h"

namespace {

// The test plug-ins' codec ids are the file names' characters 5 to 8: "02_a" and "02_b".
class ViewSourceCodec : public ViewTest {
protected:
    void SetUp() override {
        AddCodec("codec_flavor2a", "qd3202_a.so");
        AddCodec("codec_flavor2b", "qd3202_b.so");
    }
    // One second of flavor-2 frames, coded by the plug-in whose id is given.
    std::string Clip(const std::string& name, const char* id) {
        const std::string path = File(name);
        WriteClip(path, {"Coded", "By Two", "(c) Two"}, 2, id, std::vector<std::uint8_t>(50 * 20, 0x20), 20);
        return path;
    }
    // The batch copy of Clip(..., "02_a") titled "Copied": its frames as they were, under their codec.
    static void ExpectCopiedUnderItsCodec(const std::string& path) {
        const ClipContents clip = ReadClip(path);
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.title, "Copied");
        EXPECT_EQ(clip.flavor, 2);
        EXPECT_EQ(clip.codecId, "02_a");
        EXPECT_EQ(clip.data, std::vector<std::uint8_t>(50 * 20, 0x20));
    }
    // Every plug-in call goes to this log, named by the plug-in.
    std::string Log() const { return ReadFileText(m_log); }

    std::string m_log = File("plugins.log");
    ScopedEnv m_logEnv{"QD_TEST_PLUGIN_LOG", m_log};
};

} // namespace

TEST_F(ViewSourceCodec, TheSourceIsDecodedByThePlugInItsCodecIdNames) {
    const struct {
        const char* stored; // the remembered flavor: 2 chooses the later plug-in of flavor 2
        const char* id;
        const char* decoder; // null: refused
    } cases[] = {
        {"2", "02_a", "Flavor Two A"}, {"1", "02_b", "Flavor Two B"}, {"2", "02_b", "Flavor Two B"},
        {"1", "02_a", "Flavor Two A"}, {"1", "02_c", nullptr},        {"2", "02_c", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.id);
        auto* settings = new MemorySettings;
        settings->values[Pref::Compression] = c.stored;
        CTesselView& view = Start(settings);
        // The previous case's refused source is reported again while its program closes: not this case's.
        ClearBoxes();
        std::filesystem::remove(m_log);
        EnterPath(1010, Clip("coded.qd", c.id));
        if (c.decoder == nullptr) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not retrieve the decoder."});
        } else {
            EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
            ASSERT_NE(view.ChosenCodec(), nullptr);
            EXPECT_EQ(view.ChosenCodec()->GetName(), c.decoder);
            // The source's signal is drawn through that plug-in's decoder, and through no other.
            const std::string log = Log();
            EXPECT_NE(log.find(std::string(c.decoder) + ":InitDecoder"), std::string::npos) << log;
            const std::string other = c.decoder == std::string("Flavor Two A") ? "Flavor Two B" : "Flavor Two A";
            EXPECT_EQ(log.find(other + ":"), std::string::npos) << log;
        }
        m_app.reset();
    }
}

// A batch run whose settings name the flavor copies the source under a header of the plug-in that coded it,
// not of the later plug-in of that flavor that the form chose.
TEST_F(ViewSourceCodec, ABatchRunCopiesASourceUnderTheHeaderOfThePlugInThatCodedIt) {
    const std::string source = Clip("coded.qd", "02_a");
    m_dir.WriteText("two.ini", "[Default Settings]\nTitle=Copied\nCompression=2\n");
    ASSERT_TRUE(StartBatch({QString::fromStdString(source), QString::fromStdString(File("two.ini"))}));
    ASSERT_TRUE(DispatchUntil([&] { return !Frame().isVisible(); }));
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(m_app->ExitStatus(0), 0);
    ExpectCopiedUnderItsCodec(source);
}

// A batch run copies a compressed source's frames as they are, so they keep the header of the codec that
// coded them whatever the settings file's Compression says (its default, flavor 1, included); a flavor named
// in vain is said in one line.
TEST_F(ViewSourceCodec, ABatchRunKeepsACompressedSourcesCodecWhateverTheSettingsName) {
    const struct {
        const char* settings;
        bool said;
    } cases[] = {
        {"[Default Settings]\nTitle=Copied\n", false},
        {"[Default Settings]\nTitle=Copied\nCompression=1\n", true},
        {"[Default Settings]\nTitle=Copied\nCompression=2\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string source = Clip("coded.qd", "02_a");
        m_dir.WriteText("run.ini", c.settings);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(StartBatch({QString::fromStdString(source), QString::fromStdString(File("run.ini"))}));
        const bool ended = DispatchUntil([&] { return !Frame().isVisible(); });
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        EXPECT_EQ(m_app->ExitStatus(0), 0);
        EXPECT_EQ(err.find("Compression of settings file") != std::string::npos, c.said) << err;
        ExpectCopiedUnderItsCodec(source);
        m_app.reset();
    }
}
