/*
 * Maps each SysColor to a role of the application palette's active group, read on every call, so a
 * palette change shows in the next paint.
 */
#include "ui/drawing/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor PaletteColour(SysColor which) {
    const QPalette palette = QGuiApplication::palette();
    switch (which) {
    case SysColor::ButtonFace:
        return palette.color(QPalette::Active, QPalette::Button);
    case SysColor::ButtonText:
        return palette.color(QPalette::Active, QPalette::ButtonText);
    case SysColor::ButtonShadow:
        return palette.color(QPalette::Active, QPalette::Dark);
    case SysColor::ButtonHighlight:
        return palette.color(QPalette::Active, QPalette::Light);
    case SysColor::WindowFrame:
        return palette.color(QPalette::Active, QPalette::Shadow);
    case SysColor::WindowText:
        return palette.color(QPalette::Active, QPalette::WindowText);
    case SysColor::Window:
        return palette.color(QPalette::Active, QPalette::Base);
    }
    // Reached only for a value outside the enum's named members.
    return Qt::black;
}

} // namespace

// Whole 8-bit components, as pixels hold them.
QColor GetSysColor(SysColor which) { return QColor(PaletteColour(which).rgb()); }
