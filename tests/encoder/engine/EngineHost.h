// A headless main frame, encoding view and panels around the run engine: the view owns real source and
// destination files and a real window for timer 139; the frame dispatches the platform's messages; the
// panels and the frame record what the run shows. Codec plug-ins: the delivered one and test variants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "codecs/CodecDll.h"
#include "engine/EncodingEngine.h"
#include "engine/EngineView.h"
#include "engine/RunFrame.h"
#include "engine/SignalPanel.h"
#include "panels/ProgressField.h"
#include "player/InternalWindow.h"
#include "player/WavePlayer.h"
#include "sources/AudioFile.h"

class FakePanel final : public CSignalPanel {
public:
    explicit FakePanel(int columnCount = 300)
            : columns(2 * static_cast<std::size_t>(columnCount), 0), count(columnCount) {}

    void SetPosition(int column) override;
    CProgressField* AddField(const char* label, const char* value) override;
    void RemoveField(CProgressField* field) override;
    void RemoveAllFields() override { fields.clear(); }
    plat::BOOL SetFieldValue(CProgressField* field, const char* text) override;
    void AddSamples(const std::int16_t* samples, unsigned n, int first, int last) override;
    void Reset(plat::BOOL clearFields) override;
    int GetPercent() const override { return percent; }
    void UseEncodingRedrawStep() override { redrawStep = 2; }
    void UseNormalRedrawStep() override { redrawStep = 10; }
    signed char* GetColumns() override { return columns.data(); }
    int GetColumnCount() const override { return count; }

    // The value of the field with that label, or "(none)".
    std::string Field(const char* label) const;
    bool HasField(const char* label) const { return Field(label) != "(none)"; }

    std::vector<signed char> columns;
    int count;
    int position = -2;
    int percent = -1;
    int redrawStep = 10;
    std::size_t samplesAdded = 0;
    int lastColumnFilled = -1;
    std::list<CProgressField> fields;
    // Runs at every SetPosition: a step of a run marks its place here once per block.
    std::function<void(int)> onPosition;
};

class FakeRunFrame final : public CRunFrame {
public:
    CCodecDll* FindCodec(unsigned flavor) const override { return ::FindCodec(codecs, flavor); }
    plat::BOOL PumpMessages() override;
    plat::BOOL IsCancelRequested() const override { return plat::FALSE; }
    plat::BOOL IsErrorCorrectionOn() const override { return errorCorrection; }
    plat::BOOL IsEncoding() const override { return encoding; }
    plat::BOOL IsDisplayOff() const override { return displayOff; }
    void SetStatusText(std::uint32_t id) override { statusTexts.push_back(id); }
    void CheckStopTimeout() override {
        ++stopTimeoutChecks;
        if (onStopTimeoutCheck) onStopTimeoutCheck();
    }
    void UpdateToolBar() override {}
    void SendStopEncoding() override { OnStopEncoding(); }
    void PostClose() override { ++closesPosted; }
    plat::BOOL IsBatchMode() const override { return batchMode; }
    void ClearBatchMode() override { batchMode = plat::FALSE; }
    plat::BOOL IsStopRequested() const override { return stopRequested; }
    void SetStopRequested(plat::BOOL requested) override { stopRequested = requested; }
    plat::BOOL IsEndingProgram() const override { return endingProgram; }

    // The frame's start and stop commands: the run state, then the view's command.
    void OnStartEncoding();
    void OnStopEncoding();
    std::uint32_t LastStatus() const { return statusTexts.empty() ? 0 : statusTexts.back(); }

    CCodecDll* codecs = nullptr;
    plat::BOOL errorCorrection = plat::FALSE;
    plat::BOOL encoding = plat::FALSE;
    plat::BOOL displayOff = plat::FALSE;
    plat::BOOL batchMode = plat::FALSE;
    plat::BOOL stopRequested = plat::FALSE;
    // A termination signal stopped the run.
    plat::BOOL endingProgram = plat::FALSE;
    CEncodingEngine* runView = nullptr;
    plat::HWND viewWindow = nullptr;
    std::vector<std::uint32_t> statusTexts;
    int stopTimeoutChecks = 0;
    int closesPosted = 0;
    int pumps = 0;
    // Runs at every pump, before the messages are dispatched.
    std::function<void()> onPump;
    // Runs at every check of the stop time-out (the waits of a stopped run's end).
    std::function<void()> onStopTimeoutCheck;
};

class FakeEngineView final : public CEngineView {
public:
    explicit FakeEngineView(FakeRunFrame& frame);
    ~FakeEngineView();

    plat::HWND GetOwnerWindow() const override { return window; }
    CEngineFrame* GetEngineFrame() const override { return &frame; }
    int GetPreferredFileVersion() const override { return 4; }
    CDescription GetDescription() const override { return description; }
    void CopyDescriptionFrom(CAudioFile* file) override;
    CCodecDll* GetChosenCodec() const override { return codec; }
    plat::BOOL IsBatchMode() const override { return frame.batchMode; }

    CRunFrame& GetRunFrame() const override { return frame; }
    plat::BOOL ReadForm() override { return formValid; }
    void WriteForm() override {}
    CRunSettings GetRunSettings() const override { return settings; }
    plat::BOOL IsPlayWhileEncoding() const override { return playWhileEncoding; }
    void SetPlayWhileEncoding(plat::BOOL play) override { playWhileEncoding = play; }
    int GetPlaybackFilter() const override { return playbackFilter; }
    void SetKeepStatus(plat::BOOL) override {}
    plat::BOOL IsCloseWhenStopped() const override { return closeWhenStopped; }
    void UpdateControls() override {}
    void CommitSourcePath() override;
    plat::BOOL CommitDestinationPath() override;
    plat::BOOL OpenLiveSource() override { return openLive ? openLive() : plat::FALSE; }
    plat::BOOL OpenServerDestination() override { return openServer ? openServer() : plat::FALSE; }
    void SetDrawingSignal(plat::BOOL) override {}
    void ResetSourceItems() override {}
    void ResetDestinationItems(plat::BOOL) override {}
    void SetFocusToControl(int id) override { focused.push_back(id); }
    CAudioFile* GetSource() const override { return source.get(); }
    CAudioFile* GetDestination() const override { return destination.get(); }
    void DeleteDestination() override { destination.reset(); }
    CSignalPanel* GetInputPanel() const override { return inputPanel ? inputPanel : &input; }
    CSignalPanel* GetOutputPanel() const override {
        return frame.displayOff ? nullptr : outputPanel ? outputPanel : &output;
    }
    CRunFields& GetRunFields() override { return fields; }
    CWavePlayer* GetPlayer() const override { return player; }

    // Sets the two paths for a file-to-file run.
    void SetFiles(const std::string& sourcePath, const std::string& destinationPath);

    FakeRunFrame& frame;
    CEncodingEngine engine{*this};
    plat::HWND window = nullptr;
    CRunSettings settings;
    CDescription description{"A Title", "An Author", "A Copyright", plat::FALSE, plat::TRUE};
    CCodecDll* codec = nullptr;
    plat::BOOL formValid = plat::TRUE;
    plat::BOOL playWhileEncoding = plat::FALSE;
    int playbackFilter = 1;
    plat::BOOL closeWhenStopped = plat::FALSE;
    std::unique_ptr<CAudioFile> source;
    std::unique_ptr<CAudioFile> destination;
    // Makes the source object for a path (default: a plain audio file).
    std::function<std::unique_ptr<CAudioFile>(const std::string&, CAudioFileOwner*)> makeSource;
    // Make the live source and the server destination (default: refused).
    std::function<plat::BOOL()> openLive;
    std::function<plat::BOOL()> openServer;
    mutable FakePanel input;
    mutable FakePanel output;
    // Real panels in place of the recording ones, when set.
    CSignalPanel* inputPanel = nullptr;
    CSignalPanel* outputPanel = nullptr;
    CRunFields fields;
    CWavePlayer* player = nullptr;
    std::vector<int> focused;
    int startCommands = 0;
};

// Plug-ins of the run tests, found in a directory of their own:
//   qd3214_4 the delivered codec (flavor 1, 20-byte frames);
//   qd3228_8 a test codec of flavor 2 with 38-byte frames, whose groups the "Int4" interleaver takes;
//   qd32lost a test codec of flavor 2 whose decoder adds three lost frames to every call;
//   qd3236_6 a test codec of flavor 3 with 38-byte frames (no interleaver of its own in the library).
// The test codecs code each frame as its first sample's high byte, so frame-wise constant audio in
// multiples of 256 comes back exactly.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    CCodecDll* Codec(const char* id) const;
    CCodecDll* Delivered() const { return Codec("14_4"); }
    // Starts a run as the main frame does and dispatches messages until it has ended; false when it did not
    // end within the time limit.
    bool Run(int limitMs = 60000);
    // Starts a run and dispatches messages until until() holds or the run has ended.
    bool RunUntil(const std::function<bool()>& until, int limitMs = 60000);
    // Dispatches messages until the run going on has ended, or until until() holds.
    bool DispatchUntil(const std::function<bool()>& until, int limitMs = 60000);
    bool FinishRun(int limitMs = 60000) { return DispatchUntil({}, limitMs); }
    // Once, during the first step of the run at which condition holds, action happens: as a user's stop
    // or a change on the disk would come in the middle of a run, however many steps a timer message runs.
    void DuringStepWhen(std::function<bool()> condition, std::function<void()> action);
    std::string File(const std::string& name) const { return m_dir.File(name); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return m_dir.Write(name, bytes);
    }

    TempDir m_dir;
    TempDir m_plugins;
    FakeRunFrame m_frame;
    std::unique_ptr<FakeEngineView> m_view;
};
