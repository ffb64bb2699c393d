// The room a form view's form lies in: the form keeps its template size, and scroll bars appear when the
// window leaves the view less room than that, so the frame's bars never cover part of the form.
#pragma once

#include <QScrollArea>

class CFormScroller : public QScrollArea {
public:
    // Takes form as its widget.
    CFormScroller(QWidget* form, QWidget* parent);

    // The form's whole size: what the view asks of the frame.
    QSize sizeHint() const override;

protected:
    // Keys the form's controls leave are not for scrolling; they go on to the view and the frame.
    void keyPressEvent(QKeyEvent* event) override;
};
