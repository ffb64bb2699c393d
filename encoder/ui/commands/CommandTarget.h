// A window's command map: handlers for commands and control notifications, and command-state update
// handlers that enable, check or label the menu items and buttons of a command.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/commands/CommandIds.h"

// What an update handler sets for one command; whatever it leaves alone stays.
class CCmdUI {
public:
    explicit CCmdUI(CommandId id) : m_id(id) {}

    CommandId GetId() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    void SetCheck(int check = 1) { m_check = check; }
    void SetText(std::string text) { m_text = std::move(text); }

    bool IsEnabled() const { return m_enabled; }
    std::optional<int> GetCheck() const { return m_check; }
    const std::optional<std::string>& GetText() const { return m_text; }

private:
    CommandId m_id;
    bool m_enabled = true;
    std::optional<int> m_check;
    std::optional<std::string> m_text;
};

class CCommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CCmdUI&)>;

    virtual ~CCommandTarget() = default;

    // A menu command, accelerator or button click (code BN_CLICKED) or any other notification code.
    void OnCommand(CommandId id, Handler handler) { OnNotify(BN_CLICKED, id, std::move(handler)); }
    void OnNotify(plat::WORD code, CommandId id, Handler handler) { m_handlers[Key(id, code)] = std::move(handler); }
    void OnUpdate(CommandId id, UpdateHandler handler) { m_updates[id] = std::move(handler); }

    // Runs the handler of the command or notification in wParam; false when this target has none.
    bool HandleCommand(plat::WPARAM wParam);
    // Runs the update handler; false when this target has none.
    bool HandleUpdate(CCmdUI& ui) const;
    bool HasHandler(CommandId id) const { return m_handlers.count(Key(id, BN_CLICKED)) != 0; }

private:
    static plat::DWORD Key(CommandId id, plat::WORD code) {
        return static_cast<plat::DWORD>(MakeCommandParam(id, code));
    }

    std::map<plat::DWORD, Handler> m_handlers;
    std::map<CommandId, UpdateHandler> m_updates;
};
