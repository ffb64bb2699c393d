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
    // A click on "Browse..." opens the chooser: the typed path gives way without a box. Tab only passes the
    // button on the way, so its commit reports as any other.
    QWidget* next = QApplication::focusWidget();
    const bool browsing = event->reason() == Qt::MouseFocusReason && next != nullptr && next == m_browse;
    if (m_isSource && browsing) ErrorBoxesEnabled = plat::FALSE;
    m_commit();
    ErrorBoxesEnabled = plat::TRUE;
}
