/*
 * Converts dialog units to pixels: FromFont derives the base units from a font, and each
 * conversion scales through MulDiv, which multiplies in 64 bits so the product cannot overflow an
 * int.
 */
#include "ui/dialogs/DialogUnits.h"

#include <QFontMetrics>
#include <cstdint>

int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Example: MulDiv(7, 6, 4) is (42 + 2) / 4 = 11, so 10.5 rounds up; with a = -7 the same
    // magnitude is negated to -11.
    const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogBaseUnits DialogBaseUnits::FromFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogBaseUnits::XToPixels(int dlu) const { return MulDiv(dlu, x, 4); }
int DialogBaseUnits::YToPixels(int dlu) const { return MulDiv(dlu, y, 8); }

QRect DialogBaseUnits::ToPixels(const DlgRect& r) const {
    return QRect(XToPixels(r.x), YToPixels(r.y), XToPixels(r.cx), YToPixels(r.cy));
}
