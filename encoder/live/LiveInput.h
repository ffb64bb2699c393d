// The source of a run from the sound card: an audio file whose samples come from the capture plug-in. It
// loads micgrab from the plug-in directory, sets the recording format, records with the owner's window as
// the one told about each filled buffer, and hands the run one recorded buffer at a time in place. Deleting
// it unloads the plug-in.
#pragma once

#include <cstdint>
#include <string>

#include "engine/LiveSource.h"
#include "micgrab/CaptureInterface.h"
#include "sources/AudioFile.h"

class CLiveInput : public CAudioFile, public CLiveSource {
public:
    // The plug-in's file, in the plug-in directory.
    static constexpr char kPluginName[] = "micgrab.DLL";

    // bitsPerSample 8 or 16. State 1 when recording can start, else state 7 after a message.
    // owner: the encoding view, whose chosen codec sets the recording's buffers at the start.
    CLiveInput(int sampleRate, int bitsPerSample, CDestinationOwner* owner);
    ~CLiveInput() override;

    // No signal to draw in advance: empty columns over one minute of input.
    void DrawSignal(signed char* columns, unsigned count, CProgressPanel* panel, int first, plat::BOOL reopen) override;
    // Starts recording in buffers of half a second, rounded up to whole codec input blocks.
    void Start(plat::BOOL write) override;
    // Stops recording; the buffers filled so far can still be taken.
    void Finish(plat::BOOL write) override;
    int Seek(int offset, int origin) override;
    int Read(void* buffer, int bytes) override;
    int Write(const void* buffer, int bytes) override;

    int GetData(std::int16_t** samples) override;
    void ReleaseBuffer() override;
    void DestroyRecorder() override;
    void FormatBuffersInUse(std::string& text) override;
    int GetMinutesShown() const override { return m_minutesShown; }
    bool IsCutShort() const override { return m_cutShort; }

    std::uint32_t GetBlockBytes() const { return m_blockBytes; }

    // The plug-in's functions, each null when it does not export it. The last three it never calls.
    using PluginFunctions = CaptureEntryPoints;
    const PluginFunctions& GetPluginFunctions() const { return m_functions; }

private:
    bool LoadPlugin();
    void UnloadPlugin();
    // The next filled buffer: its bytes (0 at the end or on failure, which set the end-of-data flag).
    std::uint32_t FetchBuffer(plat::BYTE** data);
    // The recording ends on a buffer that cannot be had, after the message: result 0 for the fetch.
    std::uint32_t EndShort(std::uint32_t messageId);
    void Fail(std::uint32_t messageId);

    std::int32_t m_minutesShown = 1;
    plat::HMODULE m_module = nullptr;
    PluginFunctions m_functions;
    std::uint32_t m_blockBytes = 0;
    // A partly filled buffer is handed out in whole codec input blocks of this many recorded bytes.
    std::uint32_t m_frameBytes = 0;
    // Borrowed from the plug-in between a fetch and its release; it dies with the recorder.
    RecorderSlot* m_currentSlot = nullptr;
    // A recording this object started and has not destroyed.
    bool m_recorderHeld = false;
    // A recorded buffer has been handed out; the recording ended on one that could not be.
    bool m_bufferTaken = false;
    bool m_cutShort = false;
};
