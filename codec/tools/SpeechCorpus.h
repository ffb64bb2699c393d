// The natural speech that trains the codec's tables and measures the codec: the 8 kHz prompts of
// one directory per language, split into training and validation files by one fixed rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qdcodec {

struct SpeechFile {
    std::string name;  // relative to the sounds directory, e.g. "en/digits/1.wav"
    std::vector<int16_t> samples;
};

struct SpeechCorpus {
    std::vector<SpeechFile> training;
    std::vector<SpeechFile> validation;
};

struct CorpusOptions {
    std::string sounds = "/usr/share/asterisk/sounds";
    std::vector<std::string> languages = {"en", "es"};
    int holdEvery = 10;  // files 0, holdEvery, 2 holdEvery, ... of each language are validation
    int limit = 0;       // files per language, 0 for all
};

// Per language: every *.wav below sounds/<language> outside "silence" folders, sorted by name;
// files that are not 8000 Hz mono 16-bit are skipped with a line on standard error.
SpeechCorpus LoadSpeechCorpus(const CorpusOptions& options);

}  // namespace qdcodec
