/*
 * Builds a form's controls once, on Create, and routes their notifications first to the installed
 * sink, then to the form's own commands.
 */
#include "ui/dialogs/FormView.h"

#include "ui/dialogs/ControlNotifications.h"

CFormView::CFormView(const DialogTemplate& form) : m_builder(form) {}

void CFormView::Create(QWidget* parent) {
    if (m_created) return;
    m_created = true;
    setParent(parent);
    m_builder.Build(*this, m_controls);
    ConnectNotifications(m_controls, [this](plat::WPARAM wParam) {
        // A missing sink, or one returning false, leaves the command to HandleCommand.
        if (!(m_sink && m_sink(wParam))) HandleCommand(wParam);
    });
    show();
}

bool CFormView::UpdateData(bool saveAndValidate) {
    CDataExchange dx(m_controls, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}
