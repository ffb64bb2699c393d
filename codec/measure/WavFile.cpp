#include "WavFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include <sndfile.h>

namespace qdcodec {
namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

bool EndsWithWav(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

void SamplesFromBytes(const uint8_t* p, size_t bytes, std::vector<int16_t>& out) {
    out.resize(bytes / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(Le16(p + 2 * i));
}

} // namespace

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ReadWav(const std::string& path, PcmSignal& signal, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if ((container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) ||
        (info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 || info.channels != 1) {
        sf_close(file);
        error = "not mono 16-bit PCM";
        return false;
    }
    signal.sampleRate = info.samplerate;
    signal.samples.resize(static_cast<size_t>(info.frames));
    const sf_count_t got = sf_read_short(file, signal.samples.data(), info.frames);
    signal.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)));
    sf_close(file);
    return true;
}

bool WriteWav(const std::string& path, const PcmSignal& signal) {
    SF_INFO info{};
    info.samplerate = signal.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const auto count = static_cast<sf_count_t>(signal.samples.size());
    const bool written = sf_write_short(file, signal.samples.data(), count) == count;
    return sf_close(file) == 0 && written;
}

bool ReadRaw(const std::string& path, PcmSignal& signal, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    SamplesFromBytes(bytes.data(), bytes.size(), signal.samples);
    return true;
}

bool WriteRaw(const std::string& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return WriteBytes(path, out);
}

bool ReadSpeech(const std::string& path, PcmSignal& signal, std::string& error) {
    return EndsWithWav(path) ? ReadWav(path, signal, error) : ReadRaw(path, signal, error);
}

bool WriteSpeech(const std::string& path, const PcmSignal& signal) {
    return EndsWithWav(path) ? WriteWav(path, signal) : WriteRaw(path, signal.samples);
}

} // namespace qdcodec
