// A template's list box. A disabled one still scrolls with the mouse wheel: it cannot be chosen from, but
// every entry can be read, also those below the rows its rectangle shows.
#pragma once

#include <QListWidget>

class CListBox : public QListWidget {
public:
    explicit CListBox(QWidget* parent = nullptr) : QListWidget(parent) {}

protected:
    // The wheel over the rows reaches the viewport; over the scroll bar it comes up to the list.
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A wheel turned over the disabled list scrolls it; false for anything else.
    bool ScrollWhileDisabled(QEvent* event);

    int m_wheelAngle = 0;
};
