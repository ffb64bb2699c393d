// Our codec plug-in, loaded by path and used through its seven exports only.
#pragma once

#include "BenchCodec.h"
#include "PluginExports.h"

namespace qdbench {

// Load must succeed before any other call, as it fills name_ and the exports every method uses.
class PluginCodec : public BenchCodec {
public:
    bool Load(const std::string& path, std::string& error);

    std::string Name() const override { return name_; }
    std::string Concealment() const override { return "the plug-in's own: the next good frame stretched over the gap"; }
    // Fixed at 8000, not read from the plug-in.
    int BitRate() const override { return 8000; }
    bool BeginEncode(int inputRate) override;
    // Both frame sizes are zero until BeginEncode stores what the plug-in reports; DecodeBlock
    // sizes its input from bytesPerFrame_, so BeginEncode must precede it.
    int InputSamplesPerFrame() const override { return samplesPerFrame_; }
    int FrameBytes() const override { return bytesPerFrame_; }
    void EncodeFrame(const int16_t* samples, uint8_t* frame) override { plugin_.encode(samples, frame); }
    void EndEncode() override { plugin_.freeEncoder(); }
    void BeginDecode() override;
    int DecodeBlock(const uint8_t* frames, int count, const bool* lost, int16_t* out) override;
    void EndDecode() override { plugin_.freeDecoder(); }

private:
    qdcodec::PluginExports plugin_;
    std::string name_;
    int32_t samplesPerFrame_ = 0;
    int32_t bytesPerFrame_ = 0;
};

} // namespace qdbench
