// One usable codec plug-in library, probed at discovery and loaded again only while its encoder or its
// decoder binding is in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/module.h"
#include "plat/types.h"
#include "qdcodec/CodecExports.h"

class CEngineFrame;

class CCodecDll {
public:
    // Probes the library: afterwards the flavor is 0 when it is unusable, and the library is not loaded.
    // frame, when given, tells whether decoding is wanted while a run encodes.
    explicit CCodecDll(const char* path, const CEngineFrame* frame = nullptr);
    CCodecDll(const CCodecDll&) = delete;
    CCodecDll& operator=(const CCodecDll&) = delete;
    // Ends the decoder binding, then the encoder binding, then unloads.
    ~CCodecDll();

    // On success *inBytes is the PCM input block in bytes and *outBytes the coded block in bytes, also when
    // the encoder binding was active already.
    plat::BOOL InitEncoder(std::int32_t sampleRate, std::int32_t bitsPerSample, std::int32_t* inBytes,
                           std::int32_t* outBytes);
    // One block of GetInBlockBytes() bytes of PCM into GetOutBlockBytes() bytes; nothing while not bound.
    void Encode(const std::int16_t* input, std::uint8_t* output);
    void FreeEncoder();
    // 8000 Hz, 16 bits, mono. While the frame encodes with the signal display off nothing is bound and TRUE
    // comes back: no decoding is wanted then.
    plat::BOOL InitDecoder();
    // On success *outBytes is the number of PCM bytes written; otherwise it keeps the caller's value. out must
    // hold GetDecodeCapacity(length) samples.
    void Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* out, std::int32_t* outBytes);
    void FreeDecoder();

    // The four characters equal the codec id, ignoring case.
    plat::BOOL MatchesCodecId(const char* id) const;
    // Four characters, no terminating zero.
    void GetCodecId(char* id) const;
    // Makes the 8000 Hz, 16-bit block sizes known without keeping a binding (nothing while encoding).
    void QueryBlockSizes();
    std::int32_t GetInBlockBytes() const { return m_inBlockBytes; }
    std::int32_t GetOutBlockBytes() const { return m_outBlockBytes; }
    // The most samples one Decode of codedBytes may write by the plug-in contract: (frames + 3) x 160, at most
    // 32 frames per call (frames of a longer block size count with their own length).
    std::size_t GetDecodeCapacity(std::int32_t codedBytes) const;

    const std::string& GetName() const { return m_name; }
    std::uint16_t GetFlavor() const { return m_flavor; }
    const std::string& GetPath() const { return m_path; }
    CCodecDll* GetNext() const { return m_next; }
    void SetNext(CCodecDll* next) { m_next = next; }
    plat::BOOL IsEncoderActive() const { return m_encoderActive; }
    plat::BOOL IsDecoderActive() const { return m_decoderActive; }
    plat::BOOL IsLoaded() const { return m_module != nullptr ? plat::TRUE : plat::FALSE; }

private:
    // Loads the library and binds m_exports; false, and not loaded, when it does not load or lacks a required
    // export. Nothing happens while it is loaded already.
    bool Load();
    void Unload();
    // Asks the loaded plug-in for its flavor and name.
    void AskName(std::int32_t& flavor, std::string& name);
    plat::BOOL FailEncoder();
    plat::BOOL FailDecoder();

    plat::BOOL m_encoderActive = plat::FALSE;
    plat::BOOL m_decoderActive = plat::FALSE;
    std::string m_name;
    std::uint16_t m_flavor = 0;
    CCodecDll* m_next = nullptr;
    std::string m_path;
    plat::HMODULE m_module = nullptr;
    // Bound together whenever the library is loaded: only the two Free functions may be missing.
    qdcodec::CodecExports m_exports;
    std::int32_t m_inBlockBytes = 0;
    std::int32_t m_outBlockBytes = 0;
    const CEngineFrame* m_frame = nullptr;
};
