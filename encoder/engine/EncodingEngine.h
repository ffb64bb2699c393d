// The encoding run of the encoding view: the start checks, the codec binding, timer 139 that moves the audio
// block by block from the source through the codec into the destination while it draws, plays and counts,
// and the end of the run. It reaches the view and the main frame only through CEngineView and CRunFrame.
//
// Its members lie in four files of engine/:
//   EncodingStart.cpp    construction, the start checks in their order, the codec binding, the objects'
//                        start, the sample buffer and the timer
//   EncodingSteps.cpp    the timer's steps, one block from source to destination, the statistics
//   EncodingPlayback.cpp playing the source or the decoded output during the run
//   EncodingEnd.cpp      the stop, the last group, the drains, the destination finished and put in place,
//                        the view put back
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/EngineView.h"
#include "plat/message_queue.h"
#include "plat/types.h"
#include "qdbase/RegularFile.h"

class CAudioFile;
class CCodecDll;
class CLiveSource;
class CServerDestination;
struct TemporaryFileId;
enum class PlaceEnd;

class CEncodingEngine {
public:
    // Constants of a run.
    static constexpr std::uint32_t kBaseBlockBytes = 240;
    // A timer message runs at least this many steps, and more while its slice of the timer's period lasts
    // and the steps code without waiting.
    static constexpr int kStepsPerTimerMessage = 100;
    static constexpr long kTimerSliceMicroseconds = 9500;
    static constexpr std::uint32_t kPlaybackLeadMs = 100;
    static constexpr unsigned kPlaybackChunkBytes = 4096;
    static constexpr int kLowestLiveRate = 2000;
    static constexpr int kHighestLiveRate = 50000;
    static constexpr std::uint32_t kLowestServerPort = 1000;
    static constexpr std::uint32_t kHighestServerPort = 9999;

    explicit CEncodingEngine(CEngineView& view);
    CEncodingEngine(const CEncodingEngine&) = delete;
    CEncodingEngine& operator=(const CEncodingEngine&) = delete;
    // Ends the timer of a run still going; the sample buffer goes.
    ~CEncodingEngine();

    // The handler of ID_ENCODING_START (135): the checks in their order, then the run's start.
    void OnStartEncoding();
    void BeginEncoding();
    // One timer step; FALSE when the run has ended.
    plat::BOOL EncodingTick();
    // One block from the source to the destination.
    void ProcessBlock();
    void UpdateStatistics(plat::BOOL final);
    void PlayBuffer(const void* data, unsigned bytes);
    void StopPlayback();
    // The stop request of the main frame: the run ends at its next step.
    void StopEncoding();
    void EndEncoding();
    // The handler of ID_ENCODING_COMPLETE (140): the last group, the outcome, then EndEncoding.
    void OnEncodingComplete();
    // The handler of WM_RECORDER_BUFFER_READY: one more recorded buffer to take.
    plat::LRESULT OnRecorderBufferReady(plat::WPARAM wParam, plat::LPARAM lParam);

    plat::BOOL IsEncoding() const { return m_encoding; }
    plat::BOOL IsPreparingRun() const { return m_preparingRun; }
    // The last run ended without completing (status 133).
    plat::BOOL IsTerminated() const { return m_terminated; }
    // Each step codes a block of a file at once: nothing is played.
    bool StepsRunFree() const { return m_run.sourceIsFile && !m_playing; }

private:
    // OnStartEncoding's checks 3 to 11; false ends the attempt.
    bool CheckRunStart();
    bool CheckDestination(const CRunSettings& settings);
    // BeginEncoding's steps from the destination's start; false when it ended the run.
    bool StartObjects(std::int32_t inBytes, std::int32_t outBytes);
    void EndSteps();
    // The parts of ProcessBlock.
    int ReadBlock(std::uint8_t*& data);
    void WriteBlock(std::uint8_t* data, int n);
    void ShowDecodedBlock(int n);
    void ResetPlayer(std::uint32_t rate);
    void SwitchPlayOff();
    // EndEncoding's parts.
    void DrainLiveInput();
    // A read, a write, the start or the finishing failed (the object that failed has shown why).
    bool RunFailed() const;
    // The finished destination takes the target's place (for the same file, the source's); reopened there.
    // A failed run leaves no file under the target's name, and a run the ending program stopped leaves the
    // file there as it was.
    void PutDestinationInPlace();
    // The part coded by a run the ending program stopped: under the target's name when none stands there,
    // else under a name of its own beside it, which a message gives.
    void KeepPartBeside(const std::string& temporary, const TemporaryFileId& id, const std::string& target);
    void ReportUnplaced(PlaceEnd end, bool same, const std::string& target, const std::string& kept);
    void DrainServer();
    void RedrawAborted();
    void ResetRunFields();

    CAudioFile* Source() const { return m_view.GetSource(); }
    CAudioFile* Destination() const { return m_view.GetDestination(); }
    CLiveSource* LiveSource() const;
    CServerDestination* ServerDestination() const;
    bool DisplayOn() const;
    CSignalPanel* TimePanel() const;

    CEngineView& m_view;

    // The run's settings, taken when it started.
    CRunSettings m_run;
    bool m_sourceIsCompressed = false;
    // The source a same-file run rewrites, as it was opened.
    bool m_rewritten = false;
    qdbase::FileId m_rewrittenId;

    plat::BOOL m_encoding = plat::FALSE;
    plat::BOOL m_preparingRun = plat::FALSE;
    // EndEncoding is still at work; a start request meanwhile is refused.
    bool m_finishing = false;
    // EndEncoding sends the frame its stop command.
    bool m_sendingEndStop = false;
    plat::BOOL m_stopRun = plat::FALSE;
    plat::BOOL m_aborted = plat::FALSE;
    // A read or a write of the run failed (the object has shown why).
    plat::BOOL m_runFailed = plat::FALSE;
    std::unique_ptr<std::uint8_t[]> m_pSampleBuffer;
    std::int32_t m_sampleBufferBytes = 0;
    std::int32_t m_inputColumn = -1;
    std::int32_t m_outputColumn = -1;
    std::int32_t m_liveBytesShown = 0;
    plat::BOOL m_resetPlayer = plat::TRUE;
    std::int32_t m_recordedBuffers = 0;
    std::uint32_t m_blockBytes = kBaseBlockBytes;
    plat::BOOL m_terminated = plat::FALSE;
    std::uint32_t m_startTime = 0;
    std::uint32_t m_nowTick = 0;
    std::uint32_t m_playStartTick = 0;
    std::uint32_t m_sourceMs = 0;
    plat::BOOL m_playing = plat::FALSE;
    std::int32_t m_playingFilter = 0;
    plat::UINT_PTR m_timerId = 0;
};

// The callback of timer 139: steps of the running view's run, at least 100 per timer message and, while they
// run free, as many as fill most of the timer's period; never nested.
void EncodingTimerProc(plat::HWND window, plat::UINT message, plat::UINT_PTR id, plat::DWORD time);

// The engine whose run the timer drives (null when none), and whether its callback is at work.
extern CEncodingEngine* g_pEncodingEngine;
extern plat::BOOL g_inEncodingTimer;
