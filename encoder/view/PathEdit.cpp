#include "view/PathEdit.h"

#include <QApplication>
#include <QFocusEvent>

#include "core/ErrorReport.h"

CPathEdit::CPathEdit(plat::BOOL source, QWidget* parent) : QLineEdit(parent), m_isSource(source) {}

void CPathEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The focus left the program's window (another application, the window manager), or a menu opened over
    // the edit, which keeps the focus: nothing to commit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || !m_commit) {
        return;
    }
    QWidget* next = QApplication::focusWidget();
    if (m_isSource && next != nullptr && next == m_browse) ErrorBoxesEnabled = plat::FALSE;
    m_commit();
    ErrorBoxesEnabled = plat::TRUE;
}
