// Lets an object of the program (a Qt widget, say) be addressed by window handle, so that timers, posted
// messages and plug-ins reach it like any message window.
#pragma once

#include "plat/types.h"

namespace plat {

class MessageTarget {
public:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

// A window whose procedure is the target. The target must outlive the window: destroy the window
// (DestroyWindow) before the target goes; the target then receives WM_DESTROY and WM_NCDESTROY.
HWND RegisterMessageTarget(MessageTarget* target, HWND owner = nullptr);
// The target behind a window made by RegisterMessageTarget, else null.
MessageTarget* GetMessageTarget(HWND window);

} // namespace plat
