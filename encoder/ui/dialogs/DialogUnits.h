// Dialog units: a quarter of the dialog font's average character width across, an eighth of its height
// down. The base units are the font's average width of the 52 letters (rounded) and its character height.
#pragma once

#include <QFont>
#include <QRect>

#include "ui/dialogs/DialogTemplate.h"

struct DialogBaseUnits {
    int x = 0;
    int y = 0;

    static DialogBaseUnits FromFont(const QFont& font);

    // Each of position and size is scaled on its own, rounding halves away from zero.
    QRect ToPixels(const DlgRect& rect) const;
    int XToPixels(int dlu) const;
    int YToPixels(int dlu) const;
};

// a × b / c rounded to the nearest integer, halves away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c);
