// The main frame as its views see it: the run frame of the engine, and what the forms take from the frame at
// their set-up and layout (the codec plug-in list, the preferences, the player, the tabs' font, the display's
// bitmap description, the first-time window fit, the main window) and the drawing's cancel request. The
// encoding view uses all of it, the event view the status text, the switches, the preferences, the font, the
// bitmap description and the fit.
#pragma once

#include <QFont>
#include <string>

#include "engine/RunFrame.h"
#include "panels/ProgressWnd.h"

class CCodecDll;
class CSettings;
class CWavePlayer;
class QWidget;

class CViewFrame : public CRunFrame {
public:
    // The head of the codec plug-in list, in ascending flavor; null when empty.
    virtual CCodecDll* GetCodecList() const = 0;
    virtual CSettings* GetSettings() const = 0;
    virtual CWavePlayer* GetPlayer() const = 0;
    // The normal-weight font of the tabs and panels, made once from the first form's font; null until then.
    virtual const QFont* GetTabFont() const = 0;
    virtual void SetTabFont(const QFont& font) = 0;
    virtual const BitmapInfo* GetBitmapInfo() const = 0;
    // TRUE once when the main window is to be sized to the form at its first layout.
    virtual plat::BOOL TakeFitWindowToView() = 0;
    virtual void ResetCancelRequest() = 0;
    // The main window, for its size and for the active-window test.
    virtual QWidget* GetMainWindow() = 0;
    // The document's title, which the main window's caption shows.
    virtual void SetDocumentTitle(const std::string& title) = 0;

protected:
    ~CViewFrame() = default;
};
