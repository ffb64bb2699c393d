// The tools' speech files: WAV written and read back through libsndfile, the WAV files the codec's tools
// cannot take refused with the reason, and WAV files streamed with their length in the header up front.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sndfile.h>

#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "SyntheticSpeech.h"
#include "TempDir.h"
#include "WavFile.h"
#include "WavHeader.h"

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

uint32_t Le32At(const qdcodec::WavHeaderBytes& header, size_t at) {
    return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | static_cast<uint32_t>(header[at + 3]) << 24;
}

// The RIFF size (36 bytes more than the samples take) and the data size are 32-bit: the longest WAV file
// holds kMaxWavSamples, and one sample more has no header.
TEST(WavFile, AHeaderStatesNoMoreThanItsSizesHold) {
    const uint64_t most = qdcodec::kMaxWavSamples;
    const std::optional<qdcodec::WavHeaderBytes> longest = qdcodec::MakeWavHeader(8000, most);
    ASSERT_TRUE(longest);
    EXPECT_EQ(Le32At(*longest, 4), 36 + 2 * most);
    EXPECT_EQ(Le32At(*longest, 40), 2 * most);
    EXPECT_GT(36 + 2 * (most + 1), uint64_t{UINT32_MAX});
    EXPECT_FALSE(qdcodec::MakeWavHeader(8000, most + 1));
    EXPECT_FALSE(qdcodec::MakeWavHeader(8000, 75ull * 3600 * 8000)); // 75 hours
}

// Everything a pipe carries, read beside the writer (the pipe holds less than the file).
struct PipeReader {
    int ends[2] = {-1, -1};
    std::future<std::vector<uint8_t>> read;
    PipeReader() {
        EXPECT_EQ(pipe(ends), 0);
        read = std::async(std::launch::async, [fd = ends[0]] {
            std::vector<uint8_t> all;
            uint8_t block[4096];
            for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) all.insert(all.end(), block, block + got);
            return all;
        });
    }
    ~PipeReader() {
        Take();
        close(ends[0]);
    }
    // What was written once the writer's end is closed.
    std::vector<uint8_t> Take() {
        if (ends[1] >= 0) close(ends[1]);
        ends[1] = -1;
        return read.valid() ? read.get() : std::vector<uint8_t>{};
    }
};

// A WAV file written to a descriptor with its length states it before the samples, so a pipe takes the
// file libsndfile writes of them; a count written other than the one stated fails. Without its length the
// file is completed at the end, which a pipe cannot be.
TEST(WavFile, AStreamedFileStatesItsLengthBeforeItsSamples) {
    TempDir dir;
    const qdcodec::PcmSignal speech{8000, qdcodec::test::Tone(300.0, 8000.0, 48000)};
    ASSERT_TRUE(qdcodec::WriteWav(dir.File("whole.wav"), speech));
    const std::vector<uint8_t> whole = dir.Read("whole.wav");
    const uint64_t count = speech.samples.size();
    const struct {
        std::optional<uint64_t> stated;
        bool completes;
    } lines[] = {{count, true}, {count + 1, false}, {count - 1, false}};
    for (const auto& line : lines) {
        SCOPED_TRACE(*line.stated);
        PipeReader pipe;
        qdcodec::SpeechWriter writer;
        ASSERT_TRUE(writer.OpenDescriptor(pipe.ends[1], true, 8000, line.stated));
        const bool written = writer.Write(speech.samples.data(), speech.samples.size());
        EXPECT_EQ(writer.Close() && written, line.completes);
        if (line.completes) {
            EXPECT_EQ(pipe.Take(), whole);
        }
    }
    PipeReader pipe;
    qdcodec::SpeechWriter onPipe;
    EXPECT_FALSE(onPipe.OpenDescriptor(pipe.ends[1], true, 8000));

    const int fd = open(dir.File("unstated.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    qdcodec::SpeechWriter unstated;
    ASSERT_TRUE(unstated.OpenDescriptor(fd, true, 8000));
    EXPECT_TRUE(unstated.Write(speech.samples.data(), speech.samples.size()));
    EXPECT_TRUE(unstated.Close());
    close(fd);
    EXPECT_EQ(dir.Read("unstated.wav"), whole);
}

} // namespace
