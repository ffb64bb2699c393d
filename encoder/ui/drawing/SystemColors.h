// The system colours the owner-drawn controls paint with, taken from the application palette of the moment.
#pragma once

#include <QColor>

enum class SysColor {
    ButtonFace,
    ButtonText,
    ButtonShadow,
    ButtonHighlight,
    WindowFrame,
    WindowText,
    Window,
};

QColor GetSysColor(SysColor which);
