// Mono 16-bit PCM speech files for the codec's tools: WAV (through libsndfile) or headerless raw samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qdcodec {

struct PcmSignal {
    int sampleRate = 8000;
    std::vector<int16_t> samples;
};

// Reads a mono 16-bit PCM WAV file. False with `error` set otherwise.
bool ReadWav(const std::string& path, PcmSignal& signal, std::string& error);

bool WriteWav(const std::string& path, const PcmSignal& signal);

// Raw little-endian 16-bit samples.
bool ReadRaw(const std::string& path, PcmSignal& signal, std::string& error);
bool WriteRaw(const std::string& path, const std::vector<int16_t>& samples);

// WAV when the name ends in ".wav" (any case), raw otherwise.
bool ReadSpeech(const std::string& path, PcmSignal& signal, std::string& error);
bool WriteSpeech(const std::string& path, const PcmSignal& signal);

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace qdcodec
