// The peer of the benchmark: a mono WAV file read in blocks (libsndfile), brought to 8000 Hz when it has
// another rate (libspeexdsp), and coded by the Speex narrow-band encoder at 8 kbit/s into a file.
#pragma once

#include <string>

// Seconds of audio coded, or a negative value when the file could not be read or written.
double SpeexEncodeFile(const std::string& wavPath, const std::string& outPath);
