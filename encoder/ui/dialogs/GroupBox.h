// A template's group box: an etched frame whose top line runs through the middle of the title, the title
// one average character in from the left. Templates place the first row of a group's controls for that
// line, one text line below the group's top; a frame drawn below the whole title would cut through them.
#pragma once

#include <QGroupBox>
#include <QRect>

class CGroupBox : public QGroupBox {
public:
    explicit CGroupBox(const QString& title, QWidget* parent = nullptr);

    // In the group's own coordinates: the frame's outer edge and the title's place on its top line.
    QRect FrameRect() const;
    QRect TitleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
