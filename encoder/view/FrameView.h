// The view as the main frame sees it: its widget and command map, its kind, the set-up once the frame is
// ready and the signal display's switch. The encoding view and the event view implement it; what only the
// encoding view answers is CEncodingFrameView.
#pragma once

#include <QWidget>

#include "ui/commands/CommandTarget.h"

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
    // The signal display was switched: the panels are made anew in the mode that now applies.
    virtual void ResetSignalPanels() = 0;
};
