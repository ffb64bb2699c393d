// A codec plug-in for the tests, built once per variant: flavor, name, frame geometry, which exports it has
// and whether its encoder refuses every format are compile-time settings. Every call is appended to the file
// named by $QD_TEST_PLUGIN_LOG. One that is slow to load holds its caller in Compression_Name, signals or not;
// one may raise a signal as it codes its first frame, as a signal that comes once a run codes.
// Encode stores each frame's first sample's high byte in every byte of the frame; Decode turns each byte
// of a present frame back into samples of that byte x 256.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "qdcodec/CodecInterface.h"

#ifndef TEST_FLAVOR
#define TEST_FLAVOR 2
#endif
#ifndef TEST_NAME
#define TEST_NAME "Test Codec"
#endif
#ifndef TEST_SAMPLES_PER_FRAME
#define TEST_SAMPLES_PER_FRAME 160
#endif
#ifndef TEST_BYTES_PER_FRAME
#define TEST_BYTES_PER_FRAME 20
#endif
// Frames of silence a decode call adds after what it decodes (as lost frames carried from earlier calls).
#ifndef TEST_EXTRA_DECODED_FRAMES
#define TEST_EXTRA_DECODED_FRAMES 0
#endif

namespace {

void Log(const char* format, long a = 0, long b = 0) {
    const char* path = std::getenv("QD_TEST_PLUGIN_LOG");
    if (path == nullptr || *path == '\0') return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s:", TEST_NAME);
        std::fprintf(file, format, a, b);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

} // namespace

extern "C" {

#ifndef TEST_OMIT_COMPRESSION_NAME
void Compression_Name(int32_t* codecFlavor, char* name) {
#ifdef TEST_NAME_HOLD_SECONDS
    Log("Compression_Name holds");
    std::this_thread::sleep_for(std::chrono::seconds(TEST_NAME_HOLD_SECONDS));
#endif
    *codecFlavor = TEST_FLAVOR;
    std::strcpy(name, TEST_NAME);
}
#endif

#ifndef TEST_OMIT_INIT_ENCODER
int32_t InitEncoder(int32_t sampleRate, int32_t bitsPerSample, int32_t* samplesPerFrame, int32_t* bytesPerFrame) {
    Log("InitEncoder %ld %ld", sampleRate, bitsPerSample);
#ifdef TEST_REFUSE_ENCODER
    return -1;
#endif
    if (sampleRate != 8000 && sampleRate != 11025 && sampleRate != 22050 && sampleRate != 44100) return -1;
    *samplesPerFrame = TEST_SAMPLES_PER_FRAME * (sampleRate / 8000);
    *bytesPerFrame = TEST_BYTES_PER_FRAME;
    return 0;
}
#endif

#ifndef TEST_OMIT_ENCODE
int32_t Encode(const int16_t* samples, uint8_t* frame) {
#ifdef TEST_SIGNAL_IN_FIRST_ENCODE
    static bool raised = false;
    if (!raised) std::raise(TEST_SIGNAL_IN_FIRST_ENCODE);
    raised = true;
#endif
    std::memset(frame, static_cast<unsigned char>(samples[0] >> 8), TEST_BYTES_PER_FRAME);
    return 0;
}
#endif

#ifndef TEST_OMIT_FREE_ENCODER
void FreeEncoder(void) { Log("FreeEncoder"); }
#endif

#ifndef TEST_OMIT_INIT_DECODER
int32_t InitDecoder(const DecoderFormat* format) {
    Log("InitDecoder %ld", format->sampleRate);
    return format->sampleRate == 8000 && format->bitsPerSample == 16 && format->channels == 1 ? 0 : -1;
}
#endif

#ifndef TEST_OMIT_DECODE
int32_t Decode(const uint8_t* data, uint32_t length, int16_t* out, uint16_t* outBytes, uint32_t frameMask) {
    Log("Decode %ld %ld", static_cast<long>(length), static_cast<long>(frameMask));
    unsigned frames = (length & 0xFFFF) / TEST_BYTES_PER_FRAME;
    if (frames > 32) frames = 32;
    unsigned written = 0;
    for (unsigned f = 0; f < frames; ++f) {
        for (unsigned i = 0; i < TEST_SAMPLES_PER_FRAME; ++i) {
            const auto byte = static_cast<signed char>(data[f * TEST_BYTES_PER_FRAME + i % TEST_BYTES_PER_FRAME]);
            out[written++] = static_cast<int16_t>(byte * 256);
        }
    }
    for (unsigned i = 0; i < TEST_EXTRA_DECODED_FRAMES * 160u; ++i) out[written++] = 0;
    *outBytes = static_cast<uint16_t>(written * 2);
    return 0;
}
#endif

#ifndef TEST_OMIT_FREE_DECODER
void FreeDecoder(void) { Log("FreeDecoder"); }
#endif
}
