// The tools' speech files: WAV written and read back through libsndfile, and the WAV files the codec's
// tools cannot take refused with the reason.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <fstream>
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

// Written and read in blocks of any size, across the files' own blocks of 16384 samples, a file holds what
// it holds written whole: the same bytes, the same samples, and a raw file's last odd byte is no sample.
TEST(WavFile, BlocksOfAnySizeMakeAndReadTheWholeFile) {
    TempDir dir;
    const qdcodec::PcmSignal whole{11025, qdcodec::test::Chirp(100.0, 5000.0, 30000.0, 40000, 11025)};
    const size_t blocks[] = {1, 999, 16383, 16385, 40000};
    for (const char* name : {"whole.wav", "whole.raw"}) {
        SCOPED_TRACE(name);
        const bool wav = std::string(name).ends_with(".wav");
        ASSERT_TRUE(qdcodec::WriteSpeech(dir.File(name), whole));
        for (size_t block : blocks) {
            SCOPED_TRACE(block);
            const std::string path = dir.File(std::to_string(block) + (wav ? ".wav" : ".raw"));
            qdcodec::SpeechWriter writer;
            ASSERT_TRUE(writer.Open(path, whole.sampleRate));
            for (size_t i = 0; i < whole.samples.size(); i += block) {
                ASSERT_TRUE(writer.Write(&whole.samples[i], std::min(block, whole.samples.size() - i)));
            }
            ASSERT_TRUE(writer.Close());
            EXPECT_EQ(dir.Read(path), dir.Read(name));

            if (!wav) std::ofstream(path, std::ios::app | std::ios::binary).put('\x7F');
            qdcodec::SpeechReader reader;
            std::string error;
            ASSERT_TRUE(reader.Open(path, error)) << error;
            EXPECT_EQ(reader.SampleRate(), wav ? 11025 : 8000);
            std::vector<int16_t> read, part(block);
            while (const size_t got = reader.Read(part.data(), block)) {
                read.insert(read.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(got));
            }
            EXPECT_FALSE(reader.Failed());
            EXPECT_EQ(read, whole.samples);
        }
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
