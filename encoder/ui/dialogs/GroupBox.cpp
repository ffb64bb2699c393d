/*
 * Paints a group box by hand: the frame, clipped around the title, then the title text on top.
 */
#include "ui/dialogs/GroupBox.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <qdrawutil.h>

namespace {

// Room kept clear of the line on each side of the title.
constexpr int kTitleGap = 2;

} // namespace

CGroupBox::CGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

// The frame starts half a text line down, so its top line runs through the title's vertical
// middle.
QRect CGroupBox::FrameRect() const { return rect().adjusted(0, fontMetrics().height() / 2, 0, 0); }

QRect CGroupBox::TitleRect() const {
    if (title().isEmpty()) return {};
    const QFontMetrics metrics = fontMetrics();
    const int width = metrics.horizontalAdvance(title());
    // The width is capped at the box's width, so a long title is cut off rather than running past
    // it.
    return QRect(metrics.averageCharWidth(), 0, std::min(width, rect().width()), metrics.height());
}

void CGroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect title = TitleRect();
    painter.save();
    // Clipping out the title plus kTitleGap on each side keeps the frame's line off the text;
    // restore drops this clip before the title is drawn.
    if (!title.isEmpty()) painter.setClipRegion(QRegion(rect()) - title.adjusted(-kTitleGap, 0, kTitleGap, 0));
    qDrawShadeRect(&painter, FrameRect(), palette(), true, 1, 0);
    painter.restore();
    if (title.isEmpty()) return;
    style()->drawItemText(&painter, title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, palette(),
                          isEnabled(), this->title(), QPalette::WindowText);
}
