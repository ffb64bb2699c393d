/*
 * Walks the route in order for both commands and state queries; Invoke checks the state first, so
 * a disabled command never reaches its handler, while Dispatch does no check.
 */
#include "ui/commands/CommandRouter.h"

bool CCommandRouter::Dispatch(plat::WPARAM wParam) const {
    for (CCommandTarget* target : m_route) {
        if (target != nullptr && target->HandleCommand(wParam)) return true;
    }
    return false;
}

CCmdUI CCommandRouter::QueryState(CommandId id) const {
    CCmdUI ui(id);
    for (CCommandTarget* target : m_route) {
        if (target != nullptr && target->HandleUpdate(ui)) return ui;
    }
    bool handled = false;
    // Only a plain click handler (code BN_CLICKED) enables the command; a target with only
    // notification handlers leaves it disabled.
    for (CCommandTarget* target : m_route) handled = handled || (target != nullptr && target->HasHandler(id));
    ui.Enable(handled);
    return ui;
}

bool CCommandRouter::Invoke(CommandId id) const {
    if (!QueryState(id).IsEnabled()) return false;
    return Dispatch(MakeCommandParam(id, BN_CLICKED));
}
