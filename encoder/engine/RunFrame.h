// What the encoding run asks of the main frame beyond the headless core's needs: the status text, the
// tool bar, the stop command and its time-out question, batch mode and closing. The main frame implements
// it; tests use a fake.
#pragma once

#include <cstdint>

#include "core/EngineFrame.h"
#include "plat/types.h"

class CRunFrame : public CEngineFrame {
public:
    // The string of id in the status bar's message pane, shown at once.
    virtual void SetStatusText(std::uint32_t id) = 0;
    // Once a stopped run has taken longer than the stop time-out, asks whether to keep waiting; giving up
    // withdraws the stop request.
    virtual void CheckStopTimeout() = 0;
    virtual void UpdateToolBar() = 0;
    // The stop command (1035) sent to the frame and handled at once: the frame's run state ends and the
    // view's StopEncoding runs.
    virtual void SendStopEncoding() = 0;
    // Posts WM_CLOSE to the main window.
    virtual void PostClose() = 0;
    virtual plat::BOOL IsBatchMode() const = 0;
    // A run the user stopped keeps the main window of a batch run open.
    virtual void ClearBatchMode() = 0;
    // The user stopped a run whose end is still being processed.
    virtual plat::BOOL IsStopRequested() const = 0;
    virtual void SetStopRequested(plat::BOOL requested) = 0;
    // A run, or a start attempt that failed its checks, has gone through all its end steps: complete is TRUE
    // when it finished a complete destination (status 1082). Frames that do not wait for the outcome ignore it.
    virtual void OnRunEnded(plat::BOOL complete) { (void)complete; }
    // The program is ending (a termination signal stopped the run): a run that did not finish leaves the file
    // it would have replaced as it was. A stop by the user does not set it.
    virtual plat::BOOL IsEndingProgram() const { return plat::FALSE; }

protected:
    ~CRunFrame() = default;
};
