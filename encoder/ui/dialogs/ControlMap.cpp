/*
 * Keeps controls in a vector in the order added and searches it linearly; ids may repeat, and
 * every lookup takes the first match.
 */
#include "ui/dialogs/ControlMap.h"

void CControlMap::Add(int id, ControlKind kind, plat::DWORD style, QWidget* widget) {
    m_entries.push_back({id, kind, style, widget});
}

bool CControlMap::Replace(int id, QWidget* widget) {
    for (Entry& entry : m_entries) {
        if (entry.id == id) {
            entry.widget = widget;
            return true;
        }
    }
    return false;
}

const CControlMap::Entry* CControlMap::Find(int id) const {
    // Id -1 never matches, so controls added with it are reachable only through Entries or IdOf.
    if (id == -1) return nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

QWidget* CControlMap::GetDlgItem(int id) const {
    const Entry* entry = Find(id);
    return entry ? entry->widget : nullptr;
}

int CControlMap::IdOf(const QWidget* widget) const {
    for (const Entry& entry : m_entries) {
        if (entry.widget == widget) return entry.id;
    }
    return -1;
}

std::vector<const CControlMap::Entry*> CControlMap::RadioGroup(int firstId) const {
    std::vector<const Entry*> group;
    const Entry* first = Find(firstId);
    if (first == nullptr || first->kind != ControlKind::RadioButton) return group;
    // Starts at the found entry's position in the vector; the first button joins even when it has
    // WS_GROUP, because that check applies only once the group is non-empty.
    for (auto it = m_entries.begin() + (first - m_entries.data()); it != m_entries.end(); ++it) {
        if (it->kind != ControlKind::RadioButton || (!group.empty() && (it->style & WS_GROUP))) break;
        group.push_back(&*it);
    }
    return group;
}
