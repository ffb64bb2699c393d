/*
 * Reads and writes mono 16-bit speech, either as WAV or as raw little-endian samples, chosen by a
 * case-insensitive ".wav" suffix. ParseWav walks the RIFF chunks, takes the rate from "fmt " and
 * stops at the first "data" chunk. WriteWav always writes a plain 44-byte PCM header before the
 * samples.
 */
#include "WavFile.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace qdcodec {
namespace {

// The top byte is widened to unsigned first, so a value of 0x80 or more is not shifted into the
// sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// "speech.WAV" matches too; names shorter than four characters never do.
bool EndsWithWav(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".wav";
}

void SamplesFromBytes(const uint8_t* p, size_t bytes, std::vector<int16_t>& out) {
    // An odd trailing byte is dropped: 5 bytes give 2 samples.
    out.resize(bytes / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(Le16(p + 2 * i));
}

} // namespace

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading to the end sets eof and fail, so only bad counts as a read error.
    return !in.bad();
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool ParseWav(const std::vector<uint8_t>& bytes, PcmSignal& signal, std::string& error) {
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + pos, bytes.begin() + pos + 4);
        const size_t size = Le32(&bytes[pos + 4]);
        const size_t body = pos + 8;
        // A chunk claiming more bytes than the file holds is cut to what is there, so a truncated
        // data chunk still yields the samples present.
        const size_t available = std::min(size, bytes.size() - body);
        if (id == "fmt ") {
            if (available < 16) {
                error = "short fmt chunk";
                return false;
            }
            // Fields sit at fixed offsets in the fmt body: format tag at 0, channels at 2, rate at
            // 4, bits per sample at 14. Tag 1 is plain PCM and 0xFFFE the extensible form.
            const uint16_t format = Le16(&bytes[body]);
            const uint16_t channels = Le16(&bytes[body + 2]);
            const uint32_t rate = Le32(&bytes[body + 4]);
            const uint16_t bits = Le16(&bytes[body + 14]);
            if ((format != 1 && format != 0xFFFE) || channels != 1 || bits != 16 || rate == 0 || rate > 1000000) {
                error = "not mono 16-bit PCM";
                return false;
            }
            signal.sampleRate = static_cast<int>(rate);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) {
                error = "data before fmt";
                return false;
            }
            // The first data chunk ends the parse; any chunks after it are ignored.
            SamplesFromBytes(&bytes[body], available, signal.samples);
            return true;
        }
        // Chunks of odd size are followed by one pad byte: a 3-byte chunk puts the next header at
        // body + 4.
        pos = body + size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

bool ReadWav(const std::string& path, PcmSignal& signal, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    return ParseWav(bytes, signal, error);
}

bool WriteWav(const std::string& path, const PcmSignal& signal) {
    const uint32_t dataBytes = static_cast<uint32_t>(signal.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data, so 160
    // samples give 320 + 36 = 356.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, static_cast<uint32_t>(signal.sampleRate));
    // Byte rate is rate times 2 bytes per frame, and the block alignment below is 2.
    Put32(out, static_cast<uint32_t>(signal.sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (int16_t s : signal.samples) Put16(out, static_cast<uint16_t>(s));
    return WriteBytes(path, out);
}

bool ReadRaw(const std::string& path, PcmSignal& signal, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    // Raw input carries no rate: signal.sampleRate keeps whatever value the caller gave it.
    SamplesFromBytes(bytes.data(), bytes.size(), signal.samples);
    return true;
}

bool WriteRaw(const std::string& path, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    // Headerless output, each sample low byte first.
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
