/*
 * Reads and writes mono 16-bit speech, either as WAV through libsndfile or as raw little-endian
 * samples. A reader or writer holds one handle, a SNDFILE or a FILE, and passes samples through a
 * 16384-sample buffer. Read drains the buffer and calls Fill; Write fills it and calls Flush when
 * full, and Close flushes the rest. The whole-file functions open a reader or writer and run
 * ReadAll or WriteAll over it.
 */
#include "WavFile.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

#include "WavHeader.h"

namespace qdcodec {

bool IsWavName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

namespace {

constexpr size_t kWholeBlock = 4096; // samples appended per step when the length is not known

bool ReadAll(SpeechReader& reader, const std::string& path, PcmSignal& signal, std::string& error) {
    signal.sampleRate = reader.SampleRate();
    // Presizing to the header's length lets a WAV file be read in one call. A negative length
    // counts as 0.
    signal.samples.assign(static_cast<size_t>(std::max<int64_t>(reader.Frames(), 0)), 0);
    signal.samples.resize(reader.Read(signal.samples.data(), signal.samples.size()));
    // Raw samples have no length up front.
    for (int16_t block[kWholeBlock]; size_t got = reader.Read(block, kWholeBlock);) {
        signal.samples.insert(signal.samples.end(), block, block + got);
    }
    // A short read is not an error in itself; only the handle's error state decides.
    if (!reader.Failed()) return true;
    error = "cannot read " + path;
    return false;
}

bool WriteAll(SpeechWriter& writer, bool opened, const std::vector<int16_t>& samples) {
    if (!opened) return false;
    const bool written = writer.Write(samples.data(), samples.size());
    // Close runs even when the write failed, so the handle is released either way.
    return writer.Close() && written;
}

} // namespace

SpeechReader::~SpeechReader() {
    if (wav_) sf_close(wav_);
    if (raw_) std::fclose(raw_);
}

bool SpeechReader::Open(const std::string& path, std::string& error) {
    return IsWavName(path) ? OpenWav(path, error) : OpenRaw(path, error);
}

bool SpeechReader::OpenWav(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Only a WAV or WAVEX container holding one channel of 16-bit PCM is accepted. Anything else
    // is closed again before returning.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) ||
        (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 || info.channels != 1) {
        sf_close(file);
        error = "not mono 16-bit PCM";
        return false;
    }
    wav_ = file;
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    return true;
}

bool SpeechReader::OpenRaw(const std::string& path, std::string& error) {
    raw_ = std::fopen(path.c_str(), "rb");
    if (!raw_) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

size_t SpeechReader::Read(int16_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
        // The buffer is refilled only once it is drained. A failed Fill ends the read with
        // whatever was copied so far.
        if (next_ == buffer_.size() && !Fill()) break;
        const size_t n = std::min(count - done, buffer_.size() - next_);
        std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(next_), n, out + done);
        next_ += n;
        done += n;
    }
    return done;
}

bool SpeechReader::Fill() {
    buffer_.resize(kReadBlock);
    next_ = 0;
    size_t got = 0;
    if (wav_) {
        got = static_cast<size_t>(std::max<sf_count_t>(sf_read_short(wav_, buffer_.data(), kReadBlock), 0));
    } else if (raw_) {
        std::vector<uint8_t> bytes(2 * kReadBlock);
        got = std::fread(bytes.data(), 2, kReadBlock, raw_); // a last odd byte is no sample
        for (size_t i = 0; i < got; ++i) buffer_[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    // Shrinking the buffer to what was read makes next_ == buffer_.size() mean that it is drained.
    buffer_.resize(got);
    return got > 0;
}

bool SpeechReader::Failed() const {
    if (wav_) return sf_error(wav_) != SF_ERR_NO_ERROR;
    return raw_ && std::ferror(raw_);
}

SpeechWriter::~SpeechWriter() { Close(); }

bool SpeechWriter::Open(const std::string& path, int sampleRate) {
    return IsWavName(path) ? OpenWav(path, sampleRate) : OpenRaw(path);
}

namespace {

SF_INFO WavFormat(int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    return info;
}

} // namespace

bool SpeechWriter::OpenWav(const std::string& path, int sampleRate) {
    SF_INFO info = WavFormat(sampleRate);
    wav_ = sf_open(path.c_str(), SFM_WRITE, &info);
    return wav_ != nullptr;
}

bool SpeechWriter::OpenDescriptor(int descriptor, bool wav, int sampleRate, std::optional<uint64_t> samples) {
    if (descriptor < 0) return false;
    std::optional<WavHeaderBytes> header;
    if (wav) {
        header = MakeWavHeader(sampleRate, samples.value_or(0));
        // A stated length beyond kMaxWavSamples is recorded here. MakeWavHeader then gives no
        // header, so the open fails.
        tooLong_ = samples.value_or(0) > kMaxWavSamples;
        // Without a stated length, the current offset is kept so that Close can rewrite the header
        // there. A descriptor that cannot seek fails here.
        headerAt_ = samples ? -1 : lseek(descriptor, 0, SEEK_CUR);
        if (!header || (!samples && headerAt_ < 0)) return false;
    }
    // Writing through a duplicate lets fclose at Close leave the caller's descriptor open.
    const int own = dup(descriptor);
    if (own >= 0 && (raw_ = fdopen(own, "wb")) == nullptr) close(own);
    if (raw_ == nullptr) return false;
    if (wav) {
        streamedWav_ = true;
        sampleRate_ = sampleRate;
        stated_ = samples;
        // For an unknown length, this header states 0 samples until PatchHeader rewrites it.
        if (std::fwrite(header->data(), 1, header->size(), raw_) != header->size()) failed_ = true;
    }
    return !failed_;
}

bool SpeechWriter::OpenRaw(const std::string& path) {
    raw_ = std::fopen(path.c_str(), "wb");
    return raw_ != nullptr;
}

bool SpeechWriter::Write(const int16_t* samples, size_t count) {
    if (streamedWav_ && !failed_) {
        // Samples are counted when Write accepts them, before buffering. The limit is therefore
        // checked before any sample past it reaches the file.
        written_ += count;
        tooLong_ = written_ > kMaxWavSamples;
        // With a stated length, one sample beyond it fails the write; without one, the WAV size
        // limit does.
        if (written_ > stated_.value_or(kMaxWavSamples)) failed_ = true;
    }
    if (failed_) return false;
    while (count > 0) {
        const size_t n = std::min(count, kWriteBlock - buffer_.size());
        buffer_.insert(buffer_.end(), samples, samples + n);
        samples += n;
        count -= n;
        if (buffer_.size() == kWriteBlock) Flush();
    }
    return !failed_;
}

void SpeechWriter::Flush() {
    if (buffer_.empty()) return; // an empty buffer's address may be null, which fwrite must not get
    if (wav_) {
        const auto count = static_cast<sf_count_t>(buffer_.size());
        if (sf_write_short(wav_, buffer_.data(), count) != count) failed_ = true;
    } else if (raw_) {
        std::vector<uint8_t> bytes(2 * buffer_.size());
        for (size_t i = 0; i < buffer_.size(); ++i) {
            const auto v = static_cast<uint16_t>(buffer_[i]);
            bytes[2 * i] = static_cast<uint8_t>(v);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), raw_) != bytes.size()) failed_ = true;
    } else {
        failed_ = true;
    }
    buffer_.clear();
}

bool SpeechWriter::PatchHeader() {
    const std::optional<WavHeaderBytes> header = MakeWavHeader(sampleRate_, written_);
    // Flushing first puts every buffered byte in the file before the header is rewritten. pwrite
    // then writes at the header's offset without moving the stream's position.
    if (!header || std::fflush(raw_) != 0) return false;
    const int fd = fileno(raw_);
    const auto at = static_cast<off_t>(headerAt_);
    return pwrite(fd, header->data(), header->size(), at) == static_cast<ssize_t>(header->size());
}

bool SpeechWriter::Close() {
    Flush();
    // A stream with a stated length fails unless exactly that many samples were written. Otherwise
    // the header is patched with the final count.
    if (streamedWav_ && !failed_ && (stated_ ? written_ != *stated_ : !PatchHeader())) failed_ = true;
    streamedWav_ = false;
    if (wav_ && sf_close(wav_) != 0) failed_ = true;
    if (raw_ && std::fclose(raw_) != 0) failed_ = true;
    // Nulling the handles and clearing streamedWav_ make a second Close, such as the destructor's,
    // only report the same result again.
    wav_ = nullptr;
    raw_ = nullptr;
    return !failed_;
}

bool ReadWav(const std::string& path, PcmSignal& signal, std::string& error) {
    SpeechReader reader;
    // The name's extension is not consulted here: the file must be WAV.
    return reader.OpenWav(path, error) && ReadAll(reader, path, signal, error);
}

bool WriteWav(const std::string& path, const PcmSignal& signal) {
    SpeechWriter writer;
    return WriteAll(writer, writer.OpenWav(path, signal.sampleRate), signal.samples);
}

bool ReadRaw(const std::string& path, PcmSignal& signal, std::string& error) {
    SpeechReader reader;
    return reader.OpenRaw(path, error) && ReadAll(reader, path, signal, error);
}

bool WriteRaw(const std::string& path, const std::vector<int16_t>& samples) {
    SpeechWriter writer;
    return WriteAll(writer, writer.OpenRaw(path), samples);
}

bool ReadSpeech(const std::string& path, PcmSignal& signal, std::string& error) {
    SpeechReader reader;
    return reader.Open(path, error) && ReadAll(reader, path, signal, error);
}

bool WriteSpeech(const std::string& path, const PcmSignal& signal) {
    SpeechWriter writer;
    return WriteAll(writer, writer.Open(path, signal.sampleRate), signal.samples);
}

} // namespace qdcodec
