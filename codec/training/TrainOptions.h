// The command line of qdtrain.
#pragma once

#include <cstdint>
#include <string>

#include "SpeechCorpus.h"

namespace qdcodec::training {

struct Options {
    CorpusOptions corpus;
    int iterations = 6;
    int lloydIterations = 10;
    double levelWeighting = 0.5;
    double codeEmphasis = 0.0;
    bool zeroMean = false;
    int threads = 8;
    uint32_t seed = 1;
    std::string out;
    std::string start;    // tables to start from instead of the seeded random ones
    std::string evaluate; // tables to measure only
    std::string against;  // tables to compare the result with, file by file
};

// -1 when the run goes ahead, else the exit status: 0 after --help, 2 for a usage error (with a message).
int ParseOptions(int argc, char** argv, Options& opt);

} // namespace qdcodec::training
