// The seven exports of the plug-in over one static encoder and one static decoder.
#include <cstring>
#include <new>

#include "qdcodec/CodecInterface.h"

#include "CodecParams.h"
#include "FrameDecoder_FIX.h"
#include "SpeechEncoder_FLP.h"

namespace {

constexpr int32_t kCodecFlavor = 1;
constexpr char kDisplayName[] = "Quendel 14.4";

qdcodec::SpeechEncoder* g_encoder = nullptr; // allocated by InitEncoder, released by FreeEncoder
// Built with the library's tables at load time, but Decode uses it only after InitDecoder has
// reset it and set g_decoderReady.
qdcodec::FrameDecoder g_decoder(qdcodec::kDecoderTables);
bool g_decoderReady = false;

} // namespace

extern "C" {

void Compression_Name(int32_t* codecFlavor, char* name) {
    *codecFlavor = kCodecFlavor;
    // Copies the terminating NUL too, so name needs room for sizeof kDisplayName bytes.
    std::memcpy(name, kDisplayName, sizeof kDisplayName);
}

int32_t InitEncoder(int32_t sampleRate, int32_t /*bitsPerSample*/, int32_t* samplesPerFrame, int32_t* bytesPerFrame) {
    const int samples = qdcodec::InputSamplesPerFrame(sampleRate);
    // A result of 0 marks an unsupported rate: nothing is written to the outputs.
    if (samples == 0) return -1;
    *samplesPerFrame = samples;
    *bytesPerFrame = qdcodec::kFrameBytes;
    // The new encoder is built before the old one goes, so a failed allocation leaves any earlier
    // encoder in place.
    auto* encoder = new (std::nothrow) qdcodec::SpeechEncoder;
    if (!encoder) return -1;
    encoder->Init(sampleRate, qdcodec::kTrainedTables);
    delete g_encoder; // a caller that skipped FreeEncoder loses nothing
    g_encoder = encoder;
    return 0;
}

int32_t Encode(const int16_t* samples, uint8_t* frame) {
    // Without an encoder, frame is left unwritten and the result is still 0.
    if (g_encoder) g_encoder->EncodeFrame(samples, frame);
    return 0;
}

void FreeEncoder(void) {
    delete g_encoder;
    g_encoder = nullptr;
}

int32_t InitDecoder(const DecoderFormat* format) {
    if (format->sampleRate != 8000 || format->bitsPerSample != 16 || format->channels != 1) return -1;
    g_decoder.Reset();
    g_decoderReady = true;
    return 0;
}

int32_t Decode(const uint8_t* data, uint32_t length, int16_t* out, uint16_t* outBytes, uint32_t frameMask) {
    // Only the low 16 bits of length count, and a trailing partial frame is dropped: length 250
    // gives 12 frames, 10 bytes unused.
    const int frames = static_cast<int>((length & 0xFFFFu) / qdcodec::kFrameBytes);
    int samples = 0;
    if (g_decoderReady && frames > 0) {
        samples = g_decoder.DecodeFrames(data, frames, out, qdcodec::CFrameMask(frameMask));
    }
    *outBytes = static_cast<uint16_t>(2 * samples);
    return 0;
}

// Leaves the decoder's state and g_decoderReady as they are.
void FreeDecoder(void) {}

} // extern "C"
