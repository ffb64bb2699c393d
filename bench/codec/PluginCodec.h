// Our codec plug-in, loaded by path and used through its seven exports only.
#pragma once

#include "BenchCodec.h"
#include "qdcodec/CodecInterface.h"

namespace qdbench {

class PluginCodec : public BenchCodec {
public:
    ~PluginCodec() override;
    bool Load(const std::string& path, std::string& error);

    std::string Name() const override { return name_; }
    std::string Concealment() const override { return "the plug-in's own: the next good frame stretched over the gap"; }
    int BitRate() const override { return 8000; }
    bool BeginEncode(int inputRate) override;
    int InputSamplesPerFrame() const override { return samplesPerFrame_; }
    int FrameBytes() const override { return bytesPerFrame_; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override { encode_(samples, frame); }
    void EndEncode() override { freeEncoder_(); }
    void BeginDecode() override;
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override { freeDecoder_(); }

private:
    void* handle_ = nullptr;
    std::string name_;
    int32_t samplesPerFrame_ = 0;
    int32_t bytesPerFrame_ = 0;
    Compression_NameFn* compressionName_ = nullptr;
    InitEncoderFn* initEncoder_ = nullptr;
    EncodeFn* encode_ = nullptr;
    FreeEncoderFn* freeEncoder_ = nullptr;
    InitDecoderFn* initDecoder_ = nullptr;
    DecodeFn* decode_ = nullptr;
    FreeDecoderFn* freeDecoder_ = nullptr;
};

}  // namespace qdbench
