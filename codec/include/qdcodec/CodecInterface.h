/* The seven-function codec plug-in interface, shared by every plug-in and every caller.
 * A caller binds each entry point by its exported name ("Compression_Name", ...) and calls it
 * through the matching function type below; the plug-in implements exactly these declarations. */
#ifndef QDCODEC_CODECINTERFACE_H
#define QDCODEC_CODECINTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QD_CODEC_PLUGIN_BUILD)
#define QD_CODEC_EXPORT __attribute__((visibility("default")))
#else
#define QD_CODEC_EXPORT
#endif

/* What InitDecoder is asked to produce. */
typedef struct DecoderFormat {
    int32_t sampleRate;    /* must be 8000 */
    int16_t bitsPerSample; /* must be 16 */
    int16_t channels;      /* must be 1 */
    int16_t reserved;      /* not read */
} DecoderFormat;

/* Stores the codec flavor (full 32 bits) and copies the display name, NUL included, into name
 * (the caller's buffer holds 260 bytes). */
typedef void Compression_NameFn(int32_t* codecFlavor, char* name);

/* Starts the encoder for 16-bit input at sampleRate; bitsPerSample is not read.
 * Result 0, or -1 for an unsupported rate or a failed allocation. */
typedef int32_t InitEncoderFn(int32_t sampleRate, int32_t bitsPerSample, int32_t* samplesPerFrame,
                              int32_t* bytesPerFrame);

/* Reads samplesPerFrame samples and writes one coded frame. Result always 0. */
typedef int32_t EncodeFn(const int16_t* samples, uint8_t* frame);

/* Releases what InitEncoder allocated. */
typedef void FreeEncoderFn(void);

/* Starts (or restarts) the decoder. Result 0, or -1 for any format but 8000 Hz, 16 bits, mono. */
typedef int32_t InitDecoderFn(const DecoderFormat* format);

/* Decodes floor((length & 0xFFFF) / frame bytes) frames, at most 32; frame i is present when bit i of
 * frameMask is set. out must hold (frames + 3) x 160 samples. *outBytes receives 2 x samples written.
 * Result always 0. */
typedef int32_t DecodeFn(const uint8_t* data, uint32_t length, int16_t* out, uint16_t* outBytes, uint32_t frameMask);

/* The decoder holds no allocated memory; does nothing. */
typedef void FreeDecoderFn(void);

QD_CODEC_EXPORT Compression_NameFn Compression_Name;
QD_CODEC_EXPORT InitEncoderFn InitEncoder;
QD_CODEC_EXPORT EncodeFn Encode;
QD_CODEC_EXPORT FreeEncoderFn FreeEncoder;
QD_CODEC_EXPORT InitDecoderFn InitDecoder;
QD_CODEC_EXPORT DecodeFn Decode;
QD_CODEC_EXPORT FreeDecoderFn FreeDecoder;

#ifdef __cplusplus
}
#endif

#endif
