// The codec driver run as a process on files of a test's directory, with the delivered plug-in.
#pragma once

#include <string>
#include <vector>

#include "ProcessRun.h"
#include "SyntheticSpeech.h"
#include "TempDir.h"
#include "WavFile.h"

namespace qdcodec::test {

// qdcodec with the command word first and the delivered plug-in named after it.
inline ProcessResult RunDriver(const std::string& command, std::vector<std::string> args,
                               const ProcessOptions& options = {}) {
    args.insert(args.begin(), {command, "--plugin", QD_DELIVERED_CODEC});
    return RunProcess(QDCODEC_PROGRAM, args, options);
}

// A bash script run in dir, which stops at the first command (or part of a pipe) that fails; $QDCODEC
// is the driver with the delivered plug-in's option.
inline ProcessResult RunScript(const TempDir& dir, const std::string& script) {
    const std::string prelude = std::string("set -eo pipefail; cd '") + dir.Path() + "'; QDCODEC() { '" +
                                QDCODEC_PROGRAM + "' \"$1\" --plugin '" + QD_DELIVERED_CODEC + "' \"${@:2}\"; }; ";
    return RunProcess("bash", {"-c", prelude + script});
}

// The frames of the vowel sequence, coded by the driver into dir's "frames" (150 frames of 20 bytes).
inline std::vector<uint8_t> CodedVowels(const TempDir& dir) {
    if (!WriteWav(dir.File("vowels.wav"), {8000, VowelSequence()})) return {};
    if (RunDriver("encode", {dir.File("vowels.wav"), dir.File("frames")}).status != 0) return {};
    return dir.Read("frames");
}

// The samples of a speech file, empty when it cannot be read.
inline std::vector<int16_t> SpeechOf(const std::string& path) {
    PcmSignal speech;
    std::string error;
    return ReadSpeech(path, speech, error) ? speech.samples : std::vector<int16_t>{};
}

} // namespace qdcodec::test
