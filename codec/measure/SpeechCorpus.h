// The natural speech that trains the codec's tables and measures the codec: the 8 kHz prompts of
// one directory per language, each directory one speaker's, split into training and validation
// files by one fixed rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qdcodec {

struct SpeechFile {
    std::string name;    // language and path within its directory, e.g. "en/digits/1.wav"
    std::string speaker; // whose voice, e.g. "Allison"
    std::vector<int16_t> samples;
};

struct SpeechCorpus {
    std::vector<SpeechFile> training;
    std::vector<SpeechFile> validation;
};

// The root of the recorded speech: QD_SPEECH_DIR when set, else where the speech packages put it.
std::string SpeechRoot();

// Every language the corpus has, in its fixed order.
std::vector<std::string> SpeechLanguages();

struct CorpusOptions {
    std::string sounds = SpeechRoot();
    std::vector<std::string> languages = SpeechLanguages();
    int holdEvery = 10; // files 0, holdEvery, 2 holdEvery, ... of each language are validation
    int limit = 0;      // files per language, 0 for all
};

// Per language: every *.wav below its directory outside "silence" folders, sorted by name;
// files that are not 8000 Hz mono 16-bit are skipped with a line on standard error but keep
// their place in the split. False, with `error` naming the directory, for an unknown language or
// a language directory that is missing or yields no speech.
bool LoadSpeechCorpus(const CorpusOptions& options, SpeechCorpus& corpus, std::string& error);

} // namespace qdcodec
