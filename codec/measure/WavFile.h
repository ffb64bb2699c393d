// Mono 16-bit PCM speech files for the codec's tools: WAV (through libsndfile) or headerless raw samples,
// whole or block by block.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sndfile.h>

namespace qdcodec {

struct PcmSignal {
    int sampleRate = 8000;
    std::vector<int16_t> samples;
};

// A speech file read block by block, in reads of 32 KiB: WAV when the name ends in ".wav" (any case),
// raw little-endian 16-bit samples at 8000 Hz otherwise.
class SpeechReader {
public:
    SpeechReader() = default;
    SpeechReader(const SpeechReader&) = delete;
    SpeechReader& operator=(const SpeechReader&) = delete;
    ~SpeechReader();

    // False with `error` set when the file cannot be read or is not mono 16-bit PCM WAV.
    bool Open(const std::string& path, std::string& error);
    bool OpenWav(const std::string& path, std::string& error);
    bool OpenRaw(const std::string& path, std::string& error);

    int SampleRate() const { return sampleRate_; }
    // The length the header gives, 0 for raw samples.
    int64_t Frames() const { return frames_; }
    // Up to `count` samples into `out`; fewer only at the end of the file or on a read error.
    size_t Read(int16_t* out, size_t count);
    bool Failed() const;

private:
    static constexpr size_t kReadBlock = 16384; // samples

    // The next block into buffer_; false at the end of the file or on a read error.
    bool Fill();

    SNDFILE* wav_ = nullptr;
    std::FILE* raw_ = nullptr;
    int sampleRate_ = 8000;
    int64_t frames_ = 0;
    std::vector<int16_t> buffer_;
    size_t next_ = 0; // the first sample of buffer_ not yet read
};

// A speech file written block by block, WAV or raw by the same rule, in writes of 32 KiB.
class SpeechWriter {
public:
    SpeechWriter() = default;
    SpeechWriter(const SpeechWriter&) = delete;
    SpeechWriter& operator=(const SpeechWriter&) = delete;
    ~SpeechWriter();

    bool Open(const std::string& path, int sampleRate);
    bool OpenWav(const std::string& path, int sampleRate);
    bool OpenRaw(const std::string& path);
    // WAV or raw samples on a file already open for writing, which stays the caller's (it outlives
    // Close). A WAV file's header states `samples`, its length, before them, so that the file is written
    // straight through (a pipe will do): a count written other than that fails. Without the length the
    // header is completed at Close, where it was written, which needs a file that seeks.
    bool OpenDescriptor(int descriptor, bool wav, int sampleRate, std::optional<uint64_t> samples = std::nullopt);
    bool Write(const int16_t* samples, size_t count);
    // False when any write or the close itself failed.
    bool Close();
    // A WAV file opened by OpenDescriptor was given more samples than it can hold (kMaxWavSamples).
    bool TooLong() const { return tooLong_; }

private:
    static constexpr size_t kWriteBlock = 16384; // samples

    void Flush();
    // Completes the header of a WAV file whose length was not known when it was opened.
    bool PatchHeader();

    SNDFILE* wav_ = nullptr;
    std::FILE* raw_ = nullptr;
    std::vector<int16_t> buffer_;
    bool failed_ = false;
    // A WAV file written straight through raw_ after a header of its own (OpenDescriptor).
    bool streamedWav_ = false;
    int sampleRate_ = 0;
    std::optional<uint64_t> stated_; // the length its header states
    int64_t headerAt_ = -1;          // where its header stands, when the length was not known
    uint64_t written_ = 0;           // samples taken by Write
    bool tooLong_ = false;
};

// Whether a speech file of this name is WAV: it ends in ".wav" (any case).
bool IsWavName(const std::string& path);

// Reads a mono 16-bit PCM WAV file. False with `error` set otherwise.
bool ReadWav(const std::string& path, PcmSignal& signal, std::string& error);

bool WriteWav(const std::string& path, const PcmSignal& signal);

// Raw little-endian 16-bit samples.
bool ReadRaw(const std::string& path, PcmSignal& signal, std::string& error);
bool WriteRaw(const std::string& path, const std::vector<int16_t>& samples);

// WAV when the name ends in ".wav" (any case), raw otherwise.
bool ReadSpeech(const std::string& path, PcmSignal& signal, std::string& error);
bool WriteSpeech(const std::string& path, const PcmSignal& signal);

} // namespace qdcodec
