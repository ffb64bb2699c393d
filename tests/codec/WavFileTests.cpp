// The tools' speech files: WAV written and read back through libsndfile, and the WAV files the codec's
// tools cannot take refused with the reason.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <string>
#include <vector>

#include "SyntheticSpeech.h"
#include "TempDir.h"
#include "WavFile.h"

namespace {

TEST(WavFile, MonoSpeechComesBackAsWritten) {
    TempDir dir;
    const qdcodec::PcmSignal written{11025, qdcodec::test::Tone(440.0, 20000.0, 5000, 11025)};
    for (const char* name : {"a.wav", "b.WAV", "c.raw"}) {
        ASSERT_TRUE(qdcodec::WriteSpeech(dir.File(name), written)) << name;
        qdcodec::PcmSignal read;
        std::string error;
        ASSERT_TRUE(qdcodec::ReadSpeech(dir.File(name), read, error)) << name << ": " << error;
        EXPECT_EQ(read.samples, written.samples) << name;
        EXPECT_EQ(read.sampleRate, std::string(name) == "c.raw" ? 8000 : 11025) << name; // raw has no rate
    }
}

// A WAV file of another layout, written by libsndfile itself.
std::string Other(const TempDir& dir, const std::string& name, int format, int channels) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(dir.File(name).c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << name;
    const std::vector<short> samples(static_cast<size_t>(800 * channels), 1000);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return dir.File(name);
}

TEST(WavFile, RefusesWhatIsNotMono16BitPcmWav) {
    TempDir dir;
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {Other(dir, "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2), "not mono 16-bit PCM"},
        {Other(dir, "8bit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1), "not mono 16-bit PCM"},
        {Other(dir, "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1), "not mono 16-bit PCM"},
        {Other(dir, "aiff.wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1), "not mono 16-bit PCM"},
        {dir.WriteText("text.wav", "RIFF, but not really"), "cannot read " + dir.File("text.wav")},
        {dir.File("missing.wav"), "cannot read " + dir.File("missing.wav")},
    };
    for (const auto& c : cases) {
        qdcodec::PcmSignal signal;
        std::string error;
        EXPECT_FALSE(qdcodec::ReadWav(c.path, signal, error)) << c.path;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.path;
    }
}

} // namespace
