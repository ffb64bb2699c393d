// The least a main frame and an encoding view need to be for a headless batch run: a file source and a file
// destination, the signal display and playback off, no questions, panels that keep nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/EncodingEngine.h"
#include "engine/EngineView.h"
#include "engine/RunFrame.h"
#include "engine/SignalPanel.h"
#include "sources/AudioFile.h"

class CCodecDll;

// Input panel that discards every sample and field, reports zero progress and 300 columns, and
// hands out no column buffer.
class BenchPanel final : public CSignalPanel {
public:
    void SetPosition(int) override {}
    CProgressField* AddField(const char*, const char*) override { return nullptr; }
    void RemoveField(CProgressField*) override {}
    void RemoveAllFields() override {}
    plat::BOOL SetFieldValue(CProgressField*, const char*) override { return plat::FALSE; }
    void AddSamples(const std::int16_t*, unsigned, int, int) override {}
    void Reset(plat::BOOL) override {}
    int GetPercent() const override { return 0; }
    void UseEncodingRedrawStep() override {}
    void UseNormalRedrawStep() override {}
    signed char* GetColumns() override { return nullptr; }
    int GetColumnCount() const override { return 300; }
};

// Frame for a batch run that never cancels or stops on request, keeps error correction on and the
// display off, and remembers only the last status id. StartEncoding raises m_encoding and the
// engine's stop lowers it.
class BenchFrame final : public CRunFrame {
public:
    explicit BenchFrame(CCodecDll* codecs) : m_codecs(codecs) {}
    // Searches the codec list given at construction.
    CCodecDll* FindCodec(unsigned flavor) const override;
    plat::BOOL PumpMessages() override;
    plat::BOOL IsCancelRequested() const override { return plat::FALSE; }
    plat::BOOL IsErrorCorrectionOn() const override { return plat::TRUE; }
    plat::BOOL IsEncoding() const override { return m_encoding; }
    plat::BOOL IsDisplayOff() const override { return plat::TRUE; }
    // Each status id overwrites the last; Encode tests it after its loop ends.
    void SetStatusText(std::uint32_t id) override { m_lastStatus = id; }
    void CheckStopTimeout() override {}
    void UpdateToolBar() override {}
    void SendStopEncoding() override { m_encoding = plat::FALSE; }
    void PostClose() override {}
    plat::BOOL IsBatchMode() const override { return plat::TRUE; }
    void ClearBatchMode() override {}
    plat::BOOL IsStopRequested() const override { return plat::FALSE; }
    void SetStopRequested(plat::BOOL) override {}

    void StartEncoding() { m_encoding = plat::TRUE; }
    std::uint32_t LastStatus() const { return m_lastStatus; }

private:
    // FindCodec looks flavors up in this list; the frame does not delete it.
    CCodecDll* m_codecs;
    plat::BOOL m_encoding = plat::FALSE;
    std::uint32_t m_lastStatus = 0;
};

// Engine view with fixed batch answers: paths from the constructor, no playback, no output panel,
// no live or server endpoints.
class BenchView final : public CEngineView {
public:
    BenchView(BenchFrame& frame, CCodecDll* codec, std::string source, std::string destination);
    ~BenchView();

    plat::HWND GetOwnerWindow() const override { return m_window; }
    // One BenchFrame serves as both the engine frame and the run frame.
    CEngineFrame* GetEngineFrame() const override { return &m_frame; }
    int GetPreferredFileVersion() const override { return 4; }
    CDescription GetDescription() const override { return {"Benchmark", "Quendel", "", plat::FALSE, plat::TRUE}; }
    void CopyDescriptionFrom(CAudioFile*) override {}
    CCodecDll* GetChosenCodec() const override { return m_codec; }
    plat::BOOL IsBatchMode() const override { return plat::TRUE; }
    CRunFrame& GetRunFrame() const override { return m_frame; }
    plat::BOOL ReadForm() override { return plat::TRUE; }
    void WriteForm() override {}
    // A copy whose only fields set here are the two paths.
    CRunSettings GetRunSettings() const override { return m_settings; }
    plat::BOOL IsPlayWhileEncoding() const override { return plat::FALSE; }
    void SetPlayWhileEncoding(plat::BOOL) override {}
    int GetPlaybackFilter() const override { return 1; }
    void SetKeepStatus(plat::BOOL) override {}
    plat::BOOL IsCloseWhenStopped() const override { return plat::FALSE; }
    void UpdateControls() override {}
    void CommitSourcePath() override;
    // The destination is opened once, and the call always reports success.
    plat::BOOL CommitDestinationPath() override;
    plat::BOOL OpenLiveSource() override { return plat::FALSE; }
    plat::BOOL OpenServerDestination() override { return plat::FALSE; }
    void SetDrawingSignal(plat::BOOL) override {}
    void ResetSourceItems() override {}
    void ResetDestinationItems(plat::BOOL) override {}
    void SetFocusToControl(int) override {}
    CAudioFile* GetSource() const override { return m_source.get(); }
    CAudioFile* GetDestination() const override { return m_destination.get(); }
    // Frees the destination; the next CommitDestinationPath opens it afresh.
    void DeleteDestination() override { m_destination.reset(); }
    CSignalPanel* GetInputPanel() const override { return &m_panel; }
    CSignalPanel* GetOutputPanel() const override { return nullptr; }
    CRunFields& GetRunFields() override { return m_fields; }
    CWavePlayer* GetPlayer() const override { return nullptr; }

    // Runs the encoding as batch mode does: the start command, then the message loop until the run ends.
    // FALSE when it did not finish.
    bool Encode();

private:
    BenchFrame& m_frame;
    // Handed back by GetChosenCodec; the view does not delete it.
    CCodecDll* m_codec;
    CRunSettings m_settings;
    plat::HWND m_window = nullptr;
    std::unique_ptr<CAudioFile> m_source;
    std::unique_ptr<CAudioFile> m_destination;
    // Mutable so that the const GetInputPanel can hand out a writable pointer.
    mutable BenchPanel m_panel;
    CRunFields m_fields;
    // Declared last, so it is built after, and destroyed before, every member it may reach through
    // the view.
    CEncodingEngine m_engine{*this};
};
