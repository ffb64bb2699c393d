// The encoding view as its run engine sees it: the form (its data exchange, the settings of a run, the
// playback options that may change during a run), the form's own steps that a run start calls, the source
// and destination objects it owns, its two panels with the run's fields, and the player it borrows. The
// encoding view implements it; tests use a fake.
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"
#include "sources/DestinationOwner.h"

class CAudioFile;
class CProgressField;
class CRunFrame;
class CSignalPanel;
class CWavePlayer;

// The form members a run reads at its start, as the data exchange left them.
struct CRunSettings {
    plat::BOOL sourceIsFile = plat::TRUE;      // FALSE: live input
    plat::BOOL destinationIsFile = plat::TRUE; // FALSE: server stream
    std::string sourcePath;
    std::string destinationPath;
    std::string host;
    std::uint32_t port = 0;
    std::string streamName;
    std::string sampleRateText;
};

// The statistics fields of a run, held by the view: its own steps forget them when they clear a panel.
struct CRunFields {
    CProgressField* position = nullptr;         // input panel, "Current Position:"
    CProgressField* encodingTime = nullptr;     // output panel with the signal display, else input panel
    CProgressField* recordingBuffers = nullptr; // input panel
    CProgressField* sendingBuffers = nullptr;   // as the encoding time
    CProgressField* complete = nullptr;         // output panel
};

class CEngineView : public CDestinationOwner {
public:
    virtual CRunFrame& GetRunFrame() const = 0;

    // Controls into the members; FALSE when a value failed its validation (the message has been shown).
    virtual plat::BOOL ReadForm() = 0;
    // Members into the controls.
    virtual void WriteForm() = 0;
    virtual CRunSettings GetRunSettings() const = 0;
    virtual plat::BOOL IsPlayWhileEncoding() const = 0;
    virtual void SetPlayWhileEncoding(plat::BOOL play) = 0;
    // 1: the source samples are played, 2: the decoded output.
    virtual int GetPlaybackFilter() const = 0;
    virtual void SetKeepStatus(plat::BOOL keep) = 0;
    // The main window is to close once the run has ended.
    virtual plat::BOOL IsCloseWhenStopped() const = 0;

    virtual void UpdateControls() = 0;
    // The typed paths committed: sources and destinations opened, replaced or dropped. CommitDestinationPath
    // returns FALSE when it refused the typed path (its message has been shown).
    virtual void CommitSourcePath() = 0;
    virtual plat::BOOL CommitDestinationPath() = 0;
    // Replace the source by a new live source, the destination by a new server stream; FALSE when that
    // failed (reported).
    virtual plat::BOOL OpenLiveSource() = 0;
    virtual plat::BOOL OpenServerDestination() = 0;
    virtual void SetDrawingSignal(plat::BOOL drawing) = 0;
    virtual void ResetSourceItems() = 0;
    virtual void ResetDestinationItems(plat::BOOL keepStatus) = 0;
    // The keyboard focus to the view's child window of that id, when it exists.
    virtual void SetFocusToControl(int id) = 0;

    // The objects of the current run, owned by the view; null when there is none.
    virtual CAudioFile* GetSource() const = 0;
    virtual CAudioFile* GetDestination() const = 0;
    // Deletes the destination object (a server stream at the end of its run).
    virtual void DeleteDestination() = 0;

    virtual CSignalPanel* GetInputPanel() const = 0;
    // Null while the signal display is off.
    virtual CSignalPanel* GetOutputPanel() const = 0;
    virtual CRunFields& GetRunFields() = 0;
    // The main frame's player; null when there is none or no audio device.
    virtual CWavePlayer* GetPlayer() const = 0;

protected:
    ~CEngineView() = default;
};
