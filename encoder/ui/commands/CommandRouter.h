// Routes a command through the targets in order: the active view first, then its frame, then the
// application, as the class library does. The first target with a handler takes it.
#pragma once

#include <vector>

#include "ui/commands/CommandTarget.h"

class CCommandRouter {
public:
    // Targets in routing order; a null entry is skipped (a frame without a view).
    void SetRoute(std::vector<CCommandTarget*> targets) { m_route = std::move(targets); }

    // WM_COMMAND: handled whatever the command's state (as a message sent to the window).
    bool Dispatch(plat::WPARAM wParam) const;
    // The command's state: the first update handler on the route decides; without one, a command is
    // enabled when some target handles it and disabled otherwise.
    CCmdUI QueryState(CommandId id) const;
    // A menu item, accelerator or toolbar button: ignored while the command is disabled.
    bool Invoke(CommandId id) const;

private:
    std::vector<CCommandTarget*> m_route;
};
