// The view as the main frame sees it: its widget and command map, the run and drawing state the frame's
// command states consult, and the source file a drop hands it. The encoding view and the event view
// implement it.
#pragma once

#include <QWidget>
#include <string>

#include "plat/types.h"
#include "ui/commands/CommandTarget.h"

class CCodecDll;
class CProfileFile;

enum class FrameViewKind {
    Encoding, // command 32783
    Events,   // command 32784
};

class CFrameView : public CCommandTarget {
public:
    virtual QWidget& Widget() = 0;
    virtual FrameViewKind Kind() const = 0;
    // Once the frame has read its preferences and found its codec plug-ins.
    virtual void OnInitialUpdate() {}

    // Encoding view only.
    virtual plat::BOOL IsDrawingSignal() const = 0;
    virtual void StopEncoding() = 0;
    virtual plat::BOOL NeedsSourceFile() const = 0;
    virtual void SetSourceFile(const std::string& path) = 0;
    virtual void ResetSignalPanels() = 0;
    // The main window is to close once the run or the drawing has ended.
    virtual void SetCloseWhenStopped(plat::BOOL close) = 0;
    // The codec chosen in the form; null when none.
    virtual const CCodecDll* ChosenCodec() const = 0;
    // Prepares a batch run: destination File, the source, then the settings file's keys (none: the form as
    // the saved settings left it). FALSE when the source cannot be set (the reason has been reported).
    virtual plat::BOOL ApplyBatchSettings(const std::string& source, CProfileFile* profile) = 0;
};
