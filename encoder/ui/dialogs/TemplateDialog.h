// A modal dialog built from its template: controls by id, the dialog's data exchange, and OK and Cancel
// as commands 1 and 2. The controls' notifications arrive as commands of the dialog's own command map.
#pragma once

#include <QDialog>

#include "ui/commands/CommandTarget.h"
#include "ui/dialogs/ControlMap.h"
#include "ui/dialogs/DataExchange.h"
#include "ui/dialogs/DialogBuilder.h"

class CTemplateDialog : public QDialog, public CCommandTarget {
public:
    explicit CTemplateDialog(const DialogTemplate& dialog, QWidget* parent = nullptr);

    // Builds the controls on first use, initialises the dialog and runs it: ID_OK or ID_CANCEL.
    int DoModal();
    // Unattended (ui/dialogs/Unattended.h): runs no dialog, writes one line on standard error, the line
    // prefix, the dialog's caption and that it was cancelled, and gives ID_CANCEL.
    // FALSE when a check failed (its message has been shown and the control has the focus).
    bool UpdateData(bool saveAndValidate);
    QWidget* GetDlgItem(int id) const { return m_controls.GetDlgItem(id); }
    const CControlMap& Controls() const { return m_controls; }
    // Before DoModal: the font, base units and subclassed controls.
    CDialogBuilder& Builder() { return m_builder; }

protected:
    virtual void DoDataExchange(CDataExchange&) {}
    // Fills the controls from the members; true gives the first control the focus.
    virtual bool OnInitDialog();
    // Takes and checks the values; closes with ID_OK only when they pass.
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result) { done(result); }

    // Escape and the close box are Cancel.
    void reject() override { HandleCommand(MakeCommandParam(ID_CANCEL, BN_CLICKED)); }

private:
    void Build();

    CDialogBuilder m_builder;
    CControlMap m_controls;
    bool m_built = false;
};
