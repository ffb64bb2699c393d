// The controls of one dialog or form by id, in template order, with the kind and style each was built
// from: what GetDlgItem and the data exchange look controls up in.
#pragma once

#include <QWidget>
#include <vector>

#include "ui/dialogs/DialogTemplate.h"

class CControlMap {
public:
    struct Entry {
        int id;
        ControlKind kind;
        plat::DWORD style;
        QWidget* widget;
    };

    void Add(int id, ControlKind kind, plat::DWORD style, QWidget* widget);
    // Puts another widget in the control's place (a control subclassed by its owner).
    bool Replace(int id, QWidget* widget);
    void Clear() { m_entries.clear(); }

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* Get(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    // The id of a widget, -1 when it is none of the map's.
    int IdOf(const QWidget* widget) const;
    const Entry* Find(int id) const;
    // The radio buttons of the group that starts at id: up to the next control with WS_GROUP or of
    // another kind.
    std::vector<const Entry*> RadioGroup(int firstId) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
