/*
 * Wraps a form in a frameless, unfocusable scroll area that keeps the form at its own size, top
 * left, and asks for that size.
 */
#include "ui/dialogs/FormScroller.h"

#include <QKeyEvent>

CFormScroller::CFormScroller(QWidget* form, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(form);
}

QSize CFormScroller::sizeHint() const {
    const QWidget* form = widget();
    return form != nullptr ? form->size() : QScrollArea::sizeHint();
}

// Ignored keys propagate to the parent instead of scrolling.
void CFormScroller::keyPressEvent(QKeyEvent* event) { event->ignore(); }
