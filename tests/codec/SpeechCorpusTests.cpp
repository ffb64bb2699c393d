// The speech corpus loader: where it finds the installed prompts, the fixed training/validation split,
// and a missing corpus as an error that names the directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "SpeechCorpus.h"
#include "SpeechDirectories.h"
#include "TempDir.h"
#include "WavFile.h"

namespace {

namespace fs = std::filesystem;
using qdcodec::CorpusOptions;
using qdcodec::SpeechCorpus;
using qdcodec::SpeechFile;

// Keeps only the file names, in the order the corpus gives them.
std::vector<std::string> Names(const std::vector<SpeechFile>& files) {
    std::vector<std::string> names;
    for (const SpeechFile& f : files) names.push_back(f.name);
    return names;
}

// The installed prompts are what trains the tables: the default options must find every speaker's
// and split them exactly as the tables are made (files sorted per language, every tenth held aside).
TEST(SpeechCorpus, FindsTheInstalledPromptsOfEverySpeakerAndSplitsThemPerLanguage) {
    SpeechCorpus corpus;
    std::string error;
    // Default options read the installed prompts. Validation and training together hold 1620
    // files.
    ASSERT_TRUE(qdcodec::LoadSpeechCorpus(CorpusOptions{}, corpus, error)) << error;
    ASSERT_EQ(corpus.validation.size(), 163u);
    ASSERT_EQ(corpus.training.size(), 1457u);
    EXPECT_EQ(corpus.validation[0].name, "en/activated.wav");
    EXPECT_EQ(corpus.validation[1].name, "en/ascending-2tone.wav");
    // English fills validation 0 to 55, Spanish 56 to 107 and Italian from 108 on. The speaker
    // changes where Italian begins.
    EXPECT_EQ(corpus.validation[56].name, "es/agent-alreadyon.wav");
    EXPECT_EQ(corpus.validation[108].name, "it/agent-alreadyon.wav");
    EXPECT_EQ(corpus.validation[107].speaker, "Allison");
    EXPECT_EQ(corpus.validation[108].speaker, "Menardi");
    EXPECT_EQ(corpus.training.front().name, "en/added.wav");
    EXPECT_EQ(corpus.training[966].name, "es/vm-youhaveno.wav");
    EXPECT_EQ(corpus.training.back().name, "it/vm-youhave.wav");
}

// Writes WAV files filled with the value 100 into a temporary root. holdEvery = 2 holds aside
// every second file of each language.
class SpeechCorpusFixture : public testing::Test {
protected:
    // A prompt of `length` samples under the language's directory in the temporary root.
    void Prompt(int language, const std::string& path, size_t length, int rate = 8000) {
        const fs::path file = fs::path(dir.Path()) / qdcodec::kSpeechLanguages[language].directory / path;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(qdcodec::WriteWav(file.string(), {rate, std::vector<int16_t>(length, 100)}));
    }

    CorpusOptions Options() const {
        CorpusOptions options;
        options.sounds = dir.Path();
        options.holdEvery = 2;
        return options;
    }

    TempDir dir;
};

TEST_F(SpeechCorpusFixture, SortsSkipsSilenceAndKeepsTheSkippedFilesPlace) {
    Prompt(0, "b.wav", 2);
    Prompt(0, "a.wav", 1);
    Prompt(0, "digits/1.wav", 3);
    Prompt(0, "silence/1.wav", 4);
    // In sorted English order a, b, c, d, digits/1, silence/1, positions 0, 2 and 4 are held
    // aside. c at position 2 is dropped for its rate, but its slot still counts.
    Prompt(0, "c.wav", 5, 16000); // skipped, but still the third file of the split
    Prompt(0, "d.wav", 6);
    Prompt(1, "z.wav", 7);
    Prompt(1, "y.wav", 8);
    Prompt(2, "m.wav", 9);

    SpeechCorpus corpus;
    std::string error;
    ASSERT_TRUE(qdcodec::LoadSpeechCorpus(Options(), corpus, error)) << error;
    // Validation gets English a and digits/1, plus position 0 of each other language: es y and it
    // m. Files under silence/ appear nowhere.
    EXPECT_EQ(Names(corpus.validation),
              (std::vector<std::string>{"en/a.wav", "en/digits/1.wav", "es/y.wav", "it/m.wav"}));
    EXPECT_EQ(Names(corpus.training), (std::vector<std::string>{"en/b.wav", "en/d.wav", "es/z.wav"}));
    // training[1] is en/d.wav, written with 6 samples, so the samples are loaded and not just
    // listed.
    EXPECT_EQ(corpus.training[1].samples.size(), 6u);
    EXPECT_EQ(corpus.validation[2].speaker, "Allison");
    EXPECT_EQ(corpus.validation[3].speaker, "Menardi");
}

TEST_F(SpeechCorpusFixture, MissingOrEmptyLanguageIsAnErrorNamingItsDirectory) {
    Prompt(0, "a.wav", 1);
    const std::string es = (fs::path(dir.Path()) / qdcodec::kSpeechLanguages[1].directory).string();

    SpeechCorpus corpus;
    std::string error;
    EXPECT_FALSE(qdcodec::LoadSpeechCorpus(Options(), corpus, error));
    // With only English present, the error must name the missing Spanish directory.
    EXPECT_NE(error.find(es), std::string::npos) << error;

    fs::create_directories(fs::path(es) / "silence");
    Prompt(1, "silence/1.wav", 1);
    // A language whose only files are under silence/ or at another rate still counts as empty.
    Prompt(1, "wide.wav", 1, 16000);
    error.clear();
    EXPECT_FALSE(qdcodec::LoadSpeechCorpus(Options(), corpus, error));
    EXPECT_NE(error.find(es), std::string::npos) << error;

    CorpusOptions unknown = Options();
    unknown.languages = {"fr"};
    error.clear();
    EXPECT_FALSE(qdcodec::LoadSpeechCorpus(unknown, corpus, error));
    // An unknown language code is reported quoted in the error.
    EXPECT_NE(error.find("'fr'"), std::string::npos) << error;
}

TEST_F(SpeechCorpusFixture, EnvironmentMovesTheRoot) {
    Prompt(0, "a.wav", 1);
    Prompt(1, "a.wav", 1);
    Prompt(2, "a.wav", 1);
    // ScopedEnv sets the variable for this scope. The options below leave sounds unset, so the
    // root comes from the environment.
    ScopedEnv root("QD_SPEECH_DIR", dir.Path());
    EXPECT_EQ(qdcodec::SpeechRoot(), dir.Path());

    CorpusOptions options;
    options.holdEvery = 2;
    SpeechCorpus corpus;
    std::string error;
    ASSERT_TRUE(qdcodec::LoadSpeechCorpus(options, corpus, error)) << error;
    // Each language's only file sits at position 0, so all three are held for validation.
    EXPECT_EQ(Names(corpus.validation), (std::vector<std::string>{"en/a.wav", "es/a.wav", "it/a.wav"}));
}

} // namespace
