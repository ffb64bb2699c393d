// A rectangle in the window layer's client coordinates: right and bottom lie just past it.
#pragma once

#include <QRect>

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    RECT Deflated(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    static RECT From(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

    friend bool operator==(const RECT&, const RECT&) = default;
};
