/*
 * Runs a template dialog: controls are built on the first DoModal or UpdateData, OK and Cancel
 * join the command map in the constructor, and data exchange moves values between controls and
 * members.
 */
#include "ui/dialogs/TemplateDialog.h"

#include <cstdio>

#include "ui/dialogs/ControlNotifications.h"
#include "ui/dialogs/Unattended.h"

CTemplateDialog::CTemplateDialog(const DialogTemplate& dialog, QWidget* parent) : QDialog(parent), m_builder(dialog) {
    OnCommand(ID_OK, [this] { OnOK(); });
    OnCommand(ID_CANCEL, [this] { OnCancel(); });
}

void CTemplateDialog::Build() {
    if (m_built) return;
    m_built = true;
    m_builder.Build(*this, m_controls);
    // The size the built dialog has becomes its fixed size, so the template's layout cannot be
    // stretched.
    setFixedSize(size());
    ConnectNotifications(m_controls, [this](plat::WPARAM wParam) { HandleCommand(wParam); });
}

int CTemplateDialog::DoModal() {
    Build();
    // Unattended, the dialog is never shown and OnInitDialog never runs, so no member values reach
    // the controls.
    if (IsUnattended()) {
        std::fprintf(stderr, "%s%s: cancelled, since nobody can answer it without a display\n",
                     UnattendedLinePrefix().c_str(), windowTitle().toStdString().c_str());
        return ID_CANCEL;
    }
    if (OnInitDialog()) {
        // Focus goes to the first control in template order that is visible, enabled and accepts
        // focus.
        for (const CControlMap::Entry& entry : m_controls.Entries()) {
            if (entry.widget->isVisibleTo(this) && entry.widget->isEnabled() &&
                entry.widget->focusPolicy() != Qt::NoFocus) {
                entry.widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    const int result = exec();
    // Any exec result other than ID_OK is reported as ID_CANCEL.
    return result == ID_OK ? ID_OK : ID_CANCEL;
}

bool CTemplateDialog::UpdateData(bool saveAndValidate) {
    Build();
    CDataExchange dx(m_controls, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool CTemplateDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CTemplateDialog::OnOK() {
    // A failed check leaves the dialog open.
    if (UpdateData(true)) EndDialog(ID_OK);
}

void CTemplateDialog::OnCancel() { EndDialog(ID_CANCEL); }
