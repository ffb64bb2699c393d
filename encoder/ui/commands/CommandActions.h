// Menu items, accelerators and toolbar buttons of commands: a triggered action invokes its command through
// the router, and UpdateActions sets every action's enabled state, check and text from its command's state.
#pragma once

#include <QAction>
#include <QPointer>
#include <map>

#include "ui/commands/CommandRouter.h"

class CCommandActions {
public:
    explicit CCommandActions(const CCommandRouter& router) : m_router(router) {}

    // The action stays owned by its Qt parent; returns it.
    QAction* Add(CommandId id, QAction* action);
    QAction* Find(CommandId id) const;
    // The command-state update the frame runs when a menu opens and when it is idle.
    void UpdateActions();

private:
    const CCommandRouter& m_router;
    std::map<CommandId, QPointer<QAction>> m_actions;
};
