/*
 * Loads each chosen language by looking it up in kSpeechLanguages, listing its .wav prompts, and
 * reading those at 8000 Hz. Each file is dealt into validation or training by its index in the
 * sorted list. The root directory comes from QD_SPEECH_DIR when that is set and not empty. The
 * first unknown language or empty directory stops the load with an error message.
 */
#include "SpeechCorpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "SpeechDirectories.h"
#include "WavFile.h"

namespace fs = std::filesystem;

namespace qdcodec {

namespace {

const SpeechLanguage* FindLanguage(const std::string& name) {
    for (const SpeechLanguage& language : kSpeechLanguages) {
        // The first entry whose name matches is returned. A nullptr makes LoadSpeechCorpus report
        // the language as having no speech.
        if (name == language.name) return &language;
    }
    return nullptr;
}

// The prompts' paths below `root`, sorted; false when the directory cannot be walked.
bool ListPrompts(const fs::path& root, std::vector<std::string>& names) {
    // The error_code overloads make a failed walk end the loop and show in the result, rather than
    // throw.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory() && it->path().filename() == "silence") {
            it.disable_recursion_pending(); // no speech there
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ".wav") {
            names.push_back(it->path().lexically_relative(root).string());
        }
    }
    // Sorting makes the order, and so the split, independent of the order in which the file system
    // lists entries.
    std::sort(names.begin(), names.end());
    return !ec;
}

} // namespace

std::string SpeechRoot() {
    const char* root = std::getenv("QD_SPEECH_DIR");
    return root && *root ? root : kSpeechRoot;
}

std::vector<std::string> SpeechLanguages() {
    std::vector<std::string> names;
    for (const SpeechLanguage& language : kSpeechLanguages) names.emplace_back(language.name);
    return names;
}

bool LoadSpeechCorpus(const CorpusOptions& options, SpeechCorpus& corpus, std::string& error) {
    corpus = {};
    for (const std::string& name : options.languages) {
        const SpeechLanguage* language = FindLanguage(name);
        if (!language) {
            error = "no recorded speech for language '" + name + "'";
            return false;
        }
        const fs::path root = fs::path(options.sounds) / language->directory;
        const std::string missing = "no recorded speech in " + root.string() +
                                    " (install the speech packages of scripts/packages.txt or set QD_SPEECH_DIR)";
        std::vector<std::string> names;
        if (!fs::is_directory(root) || !ListPrompts(root, names)) {
            error = missing;
            return false;
        }
        // The limit keeps the first names in sorted order. With limit 25 and holdEvery 10, files
        // 0, 10 and 20 go to validation and the other 22 to training, if all load.
        if (options.limit > 0 && static_cast<int>(names.size()) > options.limit) names.resize(options.limit);
        size_t loaded = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string label = name + "/" + names[i];
            PcmSignal signal;
            std::string wavError;
            // A file that reads but is not 8000 Hz leaves wavError empty, and that choice selects
            // the message printed.
            if (!ReadWav((root / names[i]).string(), signal, wavError) || signal.sampleRate != 8000) {
                std::fprintf(stderr, "skipping %s: %s\n", label.c_str(),
                             wavError.empty() ? "not 8000 Hz" : wavError.c_str());
                continue;
            }
            SpeechFile file{label, language->speaker, std::move(signal.samples)};
            (i % static_cast<size_t>(options.holdEvery) == 0 ? corpus.validation : corpus.training)
                .push_back(std::move(file));
            ++loaded;
        }
        // A directory whose prompts were all skipped is reported the same way as a missing one.
        if (loaded == 0) {
            error = missing;
            return false;
        }
    }
    return true;
}

} // namespace qdcodec
