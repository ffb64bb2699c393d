/*
 * Collects each language's speech files and deals them into training and validation. For every
 * language it walks sounds/<language> recursively, following directory links and pruning any
 * folder named "silence", keeps the *.wav paths relative to the sounds root, sorts them and cuts
 * them to the limit. It then reads each file, drops any that fails or is not 8000 Hz, and places
 * the rest by their sorted index.
 */
#include "SpeechCorpus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "WavFile.h"

namespace fs = std::filesystem;

namespace qdcodec {

SpeechCorpus LoadSpeechCorpus(const CorpusOptions& options)
{
    SpeechCorpus corpus;
    for (const std::string& language : options.languages) {
        const fs::path root = fs::path(options.sounds) / language;
        std::vector<std::string> names;
        // Any error opening or advancing the walk ends it for this language with the names found
        // so far; a missing directory gives no files.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory() && it->path().filename() == "silence") {
                it.disable_recursion_pending();  // no speech there
                continue;
            }
            if (it->is_regular_file() && it->path().extension() == ".wav") {
                names.push_back(fs::relative(it->path(), options.sounds).string());
            }
        }
        std::sort(names.begin(), names.end());
        // The limit is applied before reading, so files later skipped still count toward it.
        if (options.limit > 0 && static_cast<int>(names.size()) > options.limit) names.resize(options.limit);
        for (size_t i = 0; i < names.size(); ++i) {
            PcmSignal signal;
            std::string error;
            if (!ReadWav((fs::path(options.sounds) / names[i]).string(), signal, error) || signal.sampleRate != 8000) {
                std::fprintf(stderr, "skipping %s: %s\n", names[i].c_str(),
                             error.empty() ? "not 8000 Hz" : error.c_str());
                continue;
            }
            SpeechFile file{names[i], std::move(signal.samples)};
            (i % static_cast<size_t>(options.holdEvery) == 0 ? corpus.validation : corpus.training)
                .push_back(std::move(file));
        }
    }
    return corpus;
}

}  // namespace qdcodec
