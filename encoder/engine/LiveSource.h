// What the encoding run asks of a live input source besides the audio file operations: the recorded buffers.
// The live input source implements it beside its audio file base.
#pragma once

#include <cstdint>
#include <string>

class CLiveSource {
public:
    // The next recorded buffer in place: its number of samples, 0 when there is none, -1 on failure.
    virtual int GetData(std::int16_t** samples) = 0;
    // The current buffer is free again.
    virtual void ReleaseBuffer() = 0;
    virtual void DestroyRecorder() = 0;
    // The share of the recorder's buffers in use, as the statistics show it.
    virtual void FormatBuffersInUse(std::string& text) = 0;
    // Minutes of input the source's panel spans.
    virtual int GetMinutesShown() const = 0;
    // The recording ended on a buffer it could not hand out (it fell behind), after its message: what was
    // taken before is the run's to keep, but the run did not complete.
    virtual bool IsCutShort() const = 0;

protected:
    ~CLiveSource() = default;
};
