/*
 * Keeps each command's action behind a guarded pointer: triggering runs the command through the
 * router's Invoke, and the update pass copies each command's state into its action.
 */
#include "ui/commands/CommandActions.h"

#include "ui/drawing/UiText.h"

QAction* CCommandActions::Add(CommandId id, QAction* action) {
    m_actions[id] = action;
    // The action is the connection's context, so the connection ends when the action is destroyed;
    // a second Add for an id replaces the map entry, but the first action stays connected.
    QObject::connect(action, &QAction::triggered, action, [this, id] { m_router.Invoke(id); });
    return action;
}

QAction* CCommandActions::Find(CommandId id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second.data();
}

void CCommandActions::UpdateActions() {
    for (auto& [id, action] : m_actions) {
        // An action destroyed by its Qt parent leaves a null guarded pointer, which is skipped.
        if (action.isNull()) continue;
        const CCmdUI state = m_router.QueryState(id);
        action->setEnabled(state.IsEnabled());
        if (const auto check = state.GetCheck()) {
            action->setCheckable(true);
            action->setChecked(*check != 0);
        }
        if (const auto& text = state.GetText()) action->setText(UiText(*text));
    }
}
