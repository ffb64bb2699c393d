#include "ui/dialogs/ListBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// One notch of a wheel, in eighths of a degree.
constexpr int kNotch = 120;

} // namespace

// A disabled widget drops the wheel; a disabled list takes it here.
bool CListBox::viewportEvent(QEvent* event) { return ScrollWhileDisabled(event) || QListWidget::viewportEvent(event); }

bool CListBox::event(QEvent* event) { return ScrollWhileDisabled(event) || QListWidget::event(event); }

bool CListBox::ScrollWhileDisabled(QEvent* event) {
    if (event->type() != QEvent::Wheel || isEnabled()) return false;
    QScrollBar* bar = verticalScrollBar();
    // Nothing to scroll: the wheel goes on to the window behind.
    if (bar->maximum() <= bar->minimum()) return false;
    m_wheelAngle += static_cast<QWheelEvent*>(event)->angleDelta().y();
    const int notches = m_wheelAngle / kNotch;
    m_wheelAngle %= kNotch;
    bar->setValue(bar->value() - notches * QApplication::wheelScrollLines() * bar->singleStep());
    event->accept();
    return true;
}
