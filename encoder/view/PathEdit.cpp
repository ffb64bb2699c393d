#include "view/PathEdit.h"

#include <QApplication>
#include <QFocusEvent>

#include "core/ErrorReport.h"

CPathEdit::CPathEdit(plat::BOOL source, QWidget* parent) : QLineEdit(parent), m_isSource(source) {}

void CPathEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The focus left the program's window (another application, the window manager), or a menu opened over
    // the edit, by the mouse or by its key, and gives the focus back when it closes: nothing to commit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason ||
        !m_commit) {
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
