// The encoding view as the main frame sees it beyond any view: the run and the drawing the frame's command
// states consult and stop, the source file a drop hands it, the chosen codec and the batch run's preparation.
#pragma once

#include <string>

#include "plat/types.h"
#include "view/FrameView.h"

class CCodecDll;
class CProfileFile;

class CEncodingFrameView : public CFrameView {
public:
    FrameViewKind Kind() const override { return FrameViewKind::Encoding; }

    virtual plat::BOOL IsDrawingSignal() const = 0;
    virtual void StopEncoding() = 0;
    virtual plat::BOOL NeedsSourceFile() const = 0;
    virtual void SetSourceFile(const std::string& path) = 0;
    // The main window is to close once the run or the drawing has ended.
    virtual void SetCloseWhenStopped(plat::BOOL close) = 0;
    // The codec chosen in the form; null when none.
    virtual const CCodecDll* ChosenCodec() const = 0;
    // Prepares a batch run: destination File, the source, then the settings file's keys (none: the form as
    // the saved settings left it). FALSE when the source cannot be set (the reason has been reported).
    virtual plat::BOOL ApplyBatchSettings(const std::string& source, CProfileFile* profile) = 0;
};
