/*
 * Draws two-pixel 3-D borders as two rings of lines in system colours. The raised frame is light
 * at the top and left and dark at the bottom and right, and the sunken frame swaps these. Each
 * function restores the pen it found.
 */
#include "widgets/Frames3d.h"

#include "ui/drawing/SystemColors.h"

namespace {

Pen SysPen(SysColor colour) { return Pen::SolidPen(GetSysColor(colour)); }

} // namespace

void DrawRaisedFrame(CCanvas& canvas, const RECT& r) {
    const Pen old = canvas.SelectPen(SysPen(SysColor::ButtonHighlight));
    // Right and bottom lines lie at right-1 and bottom-1. For {0,0,10,6} the outer ring uses x 0
    // and 9 and y 0 and 5, and the inner ring x 1 and 8 and y 1 and 4.
    canvas.MoveTo(r.left, r.bottom - 1);
    canvas.LineTo(r.left, r.top);
    canvas.LineTo(r.right - 1, r.top);
    canvas.SelectPen(SysPen(SysColor::WindowFrame));
    canvas.LineTo(r.right - 1, r.bottom - 1);
    canvas.LineTo(r.left - 1, r.bottom - 1);
    canvas.SelectPen(SysPen(SysColor::ButtonFace));
    canvas.MoveTo(r.left + 1, r.bottom - 2);
    canvas.LineTo(r.left + 1, r.top + 1);
    canvas.LineTo(r.right - 2, r.top + 1);
    canvas.SelectPen(SysPen(SysColor::ButtonShadow));
    canvas.LineTo(r.right - 2, r.bottom - 2);
    canvas.LineTo(r.left, r.bottom - 2);
    canvas.SelectPen(old);
}

void DrawSunkenFrame(CCanvas& canvas, const RECT& r) {
    const Pen old = canvas.SelectPen(SysPen(SysColor::ButtonShadow));
    canvas.MoveTo(r.left, r.bottom - 1);
    canvas.LineTo(r.left, r.top);
    canvas.LineTo(r.right - 1, r.top);
    // A frame only 4 pixels high (the panel's centre band) keeps its lower right open.
    if (r.bottom - r.top > 4) {
        canvas.SelectPen(SysPen(SysColor::ButtonHighlight));
        canvas.LineTo(r.right - 1, r.bottom - 1);
        canvas.LineTo(r.left - 1, r.bottom - 1);
    }
    canvas.SelectPen(SysPen(SysColor::WindowFrame));
    canvas.MoveTo(r.left + 1, r.bottom - 2);
    canvas.LineTo(r.left + 1, r.top + 1);
    canvas.LineTo(r.right - 2, r.top + 1);
    // At 3 pixels wide or less, the inner lower-right is drawn in the window frame colour.
    if (r.right - r.left > 3) canvas.SelectPen(SysPen(SysColor::ButtonFace));
    canvas.LineTo(r.right - 2, r.bottom - 2);
    canvas.LineTo(r.left, r.bottom - 2);
    canvas.SelectPen(old);
}
