/*
 * Looks up one target's handlers: commands by the low 32 bits of wParam, which hold id and code,
 * and updates by id alone.
 */
#include "ui/commands/CommandTarget.h"

bool CCommandTarget::HandleCommand(plat::WPARAM wParam) {
    const auto it = m_handlers.find(static_cast<plat::DWORD>(wParam & 0xFFFFFFFFu));
    // An empty handler counts as none, so routing moves on to the next target.
    if (it == m_handlers.end() || !it->second) return false;
    // The handler may replace itself while it runs.
    const Handler handler = it->second;
    handler();
    return true;
}

bool CCommandTarget::HandleUpdate(CCmdUI& ui) const {
    const auto it = m_updates.find(ui.GetId());
    if (it == m_updates.end() || !it->second) return false;
    it->second(ui);
    return true;
}
