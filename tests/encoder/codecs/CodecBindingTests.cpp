// Binding a plug-in for encoding and decoding: load on demand, unload when idle, the block sizes, the id.
#include <gtest/gtest.h>

#include <fstream>

#include "Fixtures.h"

namespace {

// Each test gets its own plug-in directory and a log file whose lines, one per plug-in call as the
// expectations show, are read back through Log().
class Binding : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so m_log already holds the path; emptying it
    // here means each test sees only its own calls.
    Binding() { ClearLog(); }

    // With the default name "qd32ab_2.so", repeated installs overwrite the same file; the returned
    // path is what CCodecDll is built from.
    std::string Install(const std::string& variant, const std::string& name = "qd32ab_2.so") {
        return InstallTestCodec(m_dir.Path(), variant, name);
    }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The temporary stream is opened with trunc, which creates or empties the file, and is closed
    // at the end of the statement.
    void ClearLog() const { std::ofstream(m_log, std::ios::trunc); }

    // Declaration order matters: m_log is built from m_dir and m_logEnv from m_log, so reordering
    // these would read members not yet constructed.
    TempDir m_dir;
    std::string m_log = m_dir.File("calls.log");
    ScopedEnv m_logEnv{"QD_TEST_PLUGIN_LOG", m_log};
};

} // namespace

// The id is the four characters before the extension, so "qd3214_4.so" gives "14_4" and "a.so"
// gives "a" padded with three spaces; matching ignores case. The id is not null-terminated, hence
// std::string(id, 4).
TEST(CodecId, FourCharactersBeforeTheExtension) {
    char id[4];
    CCodecDll("/usr/lib/quendel/qd3214_4.so").GetCodecId(id);
    EXPECT_EQ(std::string(id, 4), "14_4");
    EXPECT_TRUE(CCodecDll("/x/qd3214_4.so").MatchesCodecId("14_4"));
    EXPECT_TRUE(CCodecDll("/x/QD32LPCJ.SO").MatchesCodecId("lpcj"));
    EXPECT_FALSE(CCodecDll("/x/qd3214_4.so").MatchesCodecId("28_8"));
    CCodecDll("/x/a.so").GetCodecId(id);
    EXPECT_EQ(std::string(id, 4), "a   ");
}

// Constructing only reads the flavor. The first start loads the library and reports 320 input and
// 20 output bytes at 8000 Hz; the second start, already active, makes no plug-in call (one log
// line) yet still overwrites the -5 values.
TEST_F(Binding, EncoderBindingLoadsOnDemandAndActiveStartStillGivesTheSizes) {
    CCodecDll codec(Install("codec_flavor2a").c_str());
    ASSERT_EQ(codec.GetFlavor(), 2);
    EXPECT_FALSE(codec.IsLoaded());
    std::int32_t in = 0, out = 0;
    ASSERT_TRUE(codec.InitEncoder(8000, 16, &in, &out));
    EXPECT_EQ(in, 320);
    EXPECT_EQ(out, 20);
    EXPECT_TRUE(codec.IsLoaded());
    in = out = -5;
    ASSERT_TRUE(codec.InitEncoder(8000, 16, &in, &out));
    EXPECT_EQ(in, 320);
    EXPECT_EQ(out, 20);
    EXPECT_EQ(Log(), std::vector<std::string>{"Flavor Two A:InitEncoder 8000 16"});
    codec.FreeEncoder();
    EXPECT_FALSE(codec.IsLoaded());
    EXPECT_FALSE(codec.IsEncoderActive());
}

// Either active binding holds the library, so only ending the second one unloads it; the log keeps
// the plug-in calls in the order they were made.
TEST_F(Binding, LibraryStaysLoadedWhileEitherBindingIsActive) {
    CCodecDll codec(Install("codec_flavor2a").c_str());
    std::int32_t in = 0, out = 0;
    ASSERT_TRUE(codec.InitDecoder());
    ASSERT_TRUE(codec.InitEncoder(11025, 16, &in, &out));
    EXPECT_EQ(in, 320);
    codec.FreeEncoder();
    EXPECT_TRUE(codec.IsLoaded());
    codec.FreeDecoder();
    EXPECT_FALSE(codec.IsLoaded());
    EXPECT_EQ(Log(), (std::vector<std::string>{"Flavor Two A:InitDecoder 8000", "Flavor Two A:InitEncoder 11025 16",
                                               "Flavor Two A:FreeEncoder", "Flavor Two A:FreeDecoder"}));
}

// The cached 320-byte input size survives a refused 16000 Hz start, and the refusal unloads
// nothing the decoder still holds.
TEST_F(Binding, FailedStartLeavesTheStateAsItWas) {
    CCodecDll codec(Install("codec_flavor2a").c_str());
    codec.QueryBlockSizes();
    std::int32_t in = 0, out = 0;
    EXPECT_FALSE(codec.InitEncoder(16000, 16, &in, &out));
    EXPECT_FALSE(codec.IsLoaded());
    EXPECT_EQ(codec.GetInBlockBytes(), 320);
    ASSERT_TRUE(codec.InitDecoder());
    EXPECT_FALSE(codec.InitEncoder(16000, 16, &in, &out));
    EXPECT_TRUE(codec.IsLoaded()); // the decoder still holds it
    EXPECT_TRUE(codec.IsDecoderActive());
}

// The replacement keeps the same path but reports flavor 7, which no longer agrees with the flavor
// 2 read at construction, so the start fails and the library is let go.
TEST_F(Binding, PluginReplacedByAnotherFlavorFailsTheEncoderStart) {
    const std::string path = Install("codec_flavor2a");
    CCodecDll codec(path.c_str());
    Install("codec_flavor7");
    std::int32_t in = 0, out = 0;
    EXPECT_FALSE(codec.InitEncoder(8000, 16, &in, &out));
    EXPECT_FALSE(codec.IsLoaded());
}

// Whichever single export is missing, neither binding starts: the encoder start fails even when
// only a decoder export is gone.
TEST_F(Binding, PluginReplacedByOneLackingARequiredExportStartsNoBinding) {
    for (const char* variant : {"codec_no_init_decoder", "codec_no_decode", "codec_no_encode"}) {
        SCOPED_TRACE(variant);
        const std::string path = Install("codec_flavor2a");
        CCodecDll codec(path.c_str());
        ASSERT_EQ(codec.GetFlavor(), 2);
        Install(variant); // the same flavor, one export short
        std::int32_t in = 0, out = 0;
        EXPECT_FALSE(codec.InitEncoder(8000, 16, &in, &out));
        EXPECT_FALSE(codec.IsLoaded());
        EXPECT_FALSE(codec.InitDecoder());
        EXPECT_FALSE(codec.IsLoaded());
        EXPECT_FALSE(codec.IsDecoderActive());
    }
}

// This variant reports flavor 4 and has no free functions; the Free calls still drop both bindings
// and unload the library.
TEST_F(Binding, OptionalFreeFunctionsMayBeMissing) {
    CCodecDll codec(Install("codec_no_free").c_str());
    ASSERT_EQ(codec.GetFlavor(), 4);
    std::int32_t in = 0, out = 0;
    ASSERT_TRUE(codec.InitEncoder(8000, 16, &in, &out));
    ASSERT_TRUE(codec.InitDecoder());
    codec.FreeEncoder();
    codec.FreeDecoder();
    EXPECT_FALSE(codec.IsLoaded());
}

// The output buffer sized from one codec serves both. Both decode 40 bytes to 640, but the log
// shows the mask each received: 4294967295, all 32 bits set, for flavor one and 0 for flavor two.
TEST_F(Binding, FrameMaskIsAllSetForFlavorOneOnly) {
    CCodecDll one(Install("codec_flavor1", "qd32one_.so").c_str());
    CCodecDll two(Install("codec_flavor2a").c_str());
    const std::vector<std::uint8_t> frames(40, 0x10);
    std::vector<std::int16_t> out(one.GetDecodeCapacity(40));
    for (CCodecDll* codec : {&one, &two}) {
        ASSERT_TRUE(codec->InitDecoder());
        std::int32_t bytes = -1;
        codec->Decode(frames.data(), 40, out.data(), &bytes);
        EXPECT_EQ(bytes, 640);
        EXPECT_EQ(out[0], 0x1000);
        codec->FreeDecoder();
    }
    const std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "Flavor One:Decode 40 4294967295"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Flavor Two A:Decode 40 0"), log.end());
}

// While the frame says encoding with the display off, InitDecoder reports success without loading
// anything, and Decode leaves the byte count at 1234. Clearing the flag in the same frame lets the
// next InitDecoder bind for real.
TEST_F(Binding, NoDecoderIsBoundWhileEncodingWithTheDisplayOff) {
    FakeFrame frame;
    frame.encoding = plat::TRUE;
    frame.displayOff = plat::TRUE;
    CCodecDll codec(Install("codec_flavor2a").c_str(), &frame);
    EXPECT_TRUE(codec.InitDecoder());
    EXPECT_FALSE(codec.IsLoaded());
    const std::uint8_t frameBytes[20] = {};
    std::int16_t out[640];
    std::int32_t bytes = 1234;
    codec.Decode(frameBytes, 20, out, &bytes);
    EXPECT_EQ(bytes, 1234);
    frame.encoding = plat::FALSE;
    EXPECT_TRUE(codec.InitDecoder());
    EXPECT_TRUE(codec.IsDecoderActive());
}

// ClearLog drops the start calls, so the log holds only what the destructor did at the closing
// brace: the decoder ended before the encoder.
TEST_F(Binding, DestructorEndsTheDecoderThenTheEncoder) {
    {
        CCodecDll codec(Install("codec_flavor2a").c_str());
        std::int32_t in = 0, out = 0;
        ASSERT_TRUE(codec.InitEncoder(8000, 16, &in, &out));
        ASSERT_TRUE(codec.InitDecoder());
        ClearLog();
    }
    EXPECT_EQ(Log(), (std::vector<std::string>{"Flavor Two A:FreeDecoder", "Flavor Two A:FreeEncoder"}));
}

// Capacity is counted in 160 values, one 320-byte input block as 16-bit samples; before the sizes
// are known it is the 35-block maximum, and after they are known 800 input bytes still reach that
// same cap.
TEST_F(Binding, DecodeCapacityFollowsThePluginContract) {
    CCodecDll codec(Install("codec_flavor2a").c_str());
    EXPECT_EQ(codec.GetDecodeCapacity(240), 35u * 160); // sizes unknown yet: the most a call may write
    codec.QueryBlockSizes();
    EXPECT_EQ(codec.GetDecodeCapacity(240), 15u * 160);
    EXPECT_EQ(codec.GetDecodeCapacity(20 * 40), 35u * 160);
}

// Uses the plug-in shipped with the program, which must report flavor 1 and id "14_4"; querying
// its sizes leaves it unloaded.
TEST(DeliveredCodec, BlockSizesAtEightKilohertz) {
    const std::string path = DeliveredCodecPath();
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
    CCodecDll codec(path.c_str());
    ASSERT_EQ(codec.GetFlavor(), 1);
    codec.QueryBlockSizes();
    EXPECT_EQ(codec.GetInBlockBytes(), 320);
    EXPECT_EQ(codec.GetOutBlockBytes(), 20);
    EXPECT_FALSE(codec.IsLoaded());
    EXPECT_TRUE(codec.MatchesCodecId("14_4"));
}
