// A child form built from its template, the base of the program's form views: controls by id, the
// form's data exchange, and control notifications sent on as commands to whoever routes them (the frame's
// router, view first), or to the form's own command map when nobody does.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/commands/CommandTarget.h"
#include "ui/dialogs/ControlMap.h"
#include "ui/dialogs/DataExchange.h"
#include "ui/dialogs/DialogBuilder.h"

class CFormView : public QWidget, public CCommandTarget {
public:
    explicit CFormView(const DialogTemplate& form);

    // Builds the controls into the form as a child of parent.
    void Create(QWidget* parent);
    bool UpdateData(bool saveAndValidate);
    QWidget* GetDlgItem(int id) const { return m_controls.GetDlgItem(id); }
    const CControlMap& Controls() const { return m_controls; }
    CDialogBuilder& Builder() { return m_builder; }
    // Where the notifications of the form's controls go.
    void SetCommandSink(std::function<bool(plat::WPARAM)> sink) { m_sink = std::move(sink); }

protected:
    virtual void DoDataExchange(CDataExchange&) {}

private:
    CDialogBuilder m_builder;
    CControlMap m_controls;
    std::function<bool(plat::WPARAM)> m_sink;
    bool m_created = false;
};
