/*
 * Paints the panel. paintEvent first settles the layout, then draws the sunken frames, the field
 * strip and the white margins. It finishes with either the signal columns or the progress bar,
 * clipped to the client area inside its frame. Only the columns that overlap the event's rectangle
 * are drawn, from c0 up to but not including c1, counted from the band's left edge. SettleLayout
 * sets the strip height from the font and places the fields and the percentage rectangle once.
 * Progress mode paints the bar and the blank around that rectangle, and PaintPercentText fills the
 * rectangle itself in two colours.
 */
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "panels/ProgressWnd.h"
#include "ui/drawing/UiText.h"
#include "widgets/Frames3d.h"

namespace {

// Too small for its frame: such an area is left undrawn.
bool Drawable(const RECT& r) { return r.Width() > 4 && r.Height() > 4; }

RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

} // namespace

void CProgressWnd::paintEvent(QPaintEvent* event) {
    // The layout is settled first, so that the frames and fields below use the strip height that
    // follows from the font.
    SettleLayout();
    QPainter painter(this);
    CCanvas canvas(painter);
    canvas.Save();
    canvas.SelectFont(m_font ? *m_font : font());

    // An area 4 pixels or less in either direction gets no frame and no content.
    const bool client = Drawable(m_clientRect);
    if (client) {
        DrawSunkenFrame(canvas, m_clientRect);
        if (m_signalMode) DrawSunkenFrame(canvas, m_bandRect);
    }
    if (Drawable(m_stripRect)) {
        DrawSunkenFrame(canvas, m_stripRect);
        canvas.SelectPen(Pen::SolidPen(Qt::white));
        canvas.SelectBrush(Brush::SolidBrush(Qt::white));
        PaintFields(canvas);
    }
    if (client) {
        canvas.SelectPen(Pen::SolidPen(Qt::white));
        canvas.SelectBrush(Brush::SolidBrush(Qt::white));
        PaintMargins(canvas);
        const RECT clip = RECT::From(event->rect());
        // Example: a clip of x 20..40 with the band starting at 9 gives columns 11..31, capped at
        // the column count.
        const int c0 = std::max(0, clip.left - m_bandRect.left);
        const int c1 = std::min(m_columnCount, clip.right - m_bandRect.left);
        // Nothing a column holds reaches past the frame.
        canvas.Save();
        canvas.IntersectClipRect(m_clientRect.Deflated(2));
        if (m_signalMode) {
            PaintSignalColumns(canvas, c0, c1);
        } else {
            PaintProgress(canvas, c0, c1);
        }
        canvas.Restore();
    }
    canvas.Restore();
}

void CProgressWnd::SettleLayout() {
    const QFontMetrics metrics(m_font ? *m_font : font());
    FollowFontHeight(metrics.height());
    if (Drawable(m_stripRect)) {
        // Places, once given, stay: a longer value later is drawn from the same place.
        int x = m_stripRect.left + 2;
        for (const auto& field : m_fields) {
            if (field->label.empty()) continue;
            // Each label is followed by a 4-pixel gap before its value, and each value by 18
            // pixels before the next field.
            if (field->valueX == 0) field->valueX = x + CCanvas::TextWidth(metrics, UiText(field->label)) + 4;
            if (field->endX == 0) field->endX = field->valueX + CCanvas::TextWidth(metrics, UiText(field->value)) + 18;
            x = field->endX;
        }
    }
    // The percentage rectangle is placed once, wide enough for "100 %" and centred in the client
    // area.
    if (!m_signalMode && !m_textLaidOut && Drawable(m_clientRect)) {
        const int textWidth = CCanvas::TextWidth(metrics, QStringLiteral("100 %"));
        const int textHeight = metrics.height();
        m_textRect.left = (m_clientRect.left + m_clientRect.right) / 2 - textWidth / 2;
        m_textRect.right = m_textRect.left + textWidth;
        m_textRect.top = (m_clientRect.top + m_clientRect.bottom) / 2 - textHeight / 2;
        m_textRect.bottom = m_textRect.top + textHeight;
        m_textLaidOut = true;
    }
}

void CProgressWnd::FollowFontHeight(int charHeight) {
    // The strip is 5 rows taller than the font's character height. Example: height 16 gives 21,
    // which is 3 more than the default 18. The client bottom and the strip top then both move up 3
    // rows, and the band and scale are recomputed.
    const int height = charHeight + 5;
    if (height == m_stripHeight) return;
    const int moved = height - m_stripHeight;
    m_clientRect.bottom -= moved;
    m_stripRect.top -= moved;
    UpdateBand();
    m_stripHeight = height;
}

void CProgressWnd::PaintFields(CCanvas& canvas) {
    const RECT& s = m_stripRect;
    int x = s.left + 2;
    const int textY = s.top + 2;
    const int gapBottom = s.bottom - 3;
    // Text is drawn with an opaque white background, so it covers the text drawn before it.
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    canvas.SetTextColor(Qt::black);
    canvas.SetBkColor(Qt::white);
    canvas.SetBkOpaque(true);
    for (const auto& field : m_fields) {
        if (field->label.empty()) continue;
        const int start = x;
        const QString label = UiText(field->label);
        canvas.TextOut(x, textY, label);
        x = field->valueX;
        // The 4-pixel gap between label and value is filled white.
        canvas.Rectangle(x - 4, s.top + 2, x, gapBottom);
        const QString value = UiText(field->value);
        canvas.TextOut(x, textY, value);
        const int w = canvas.GetTextWidth(value);
        x = field->endX;
        // The space from the value's end to endX is blanked, which erases what a longer earlier
        // value left behind.
        canvas.Rectangle(field->valueX + w, s.top + 2, x, gapBottom);
        // The line under the field runs from where its label starts to its end.
        canvas.MoveTo(start, gapBottom);
        canvas.LineTo(x, gapBottom);
    }
    // Any strip space after the last field is blanked.
    if (x < s.right - 2) canvas.Rectangle(x, s.top + 2, s.right - 2, s.bottom - 2);
}

void CProgressWnd::PaintMargins(CCanvas& canvas) {
    const RECT& c = m_clientRect;
    // The fills cover the left and right margins beside the band and the top and bottom rows. The
    // top fill is one row taller in signal mode.
    canvas.Rectangle(c.left + 2, c.top + 2, m_bandRect.left, c.bottom - 2);
    canvas.Rectangle(m_bandRect.right - 1, c.top + 2, c.right - 2, c.bottom - 2);
    canvas.Rectangle(c.left + 2, c.top + 2, c.right - 2, c.top + 3 + (m_signalMode ? 1 : 0));
    canvas.Rectangle(c.left + 2, c.bottom - 3, c.right - 2, c.bottom - 2);
}

void CProgressWnd::PaintSignalColumns(CCanvas& canvas, int c0, int c1) {
    // m and o bound the column's rows; u is the row just above the band and v the band's lowest
    // row.
    const int m = TopY();
    const int o = BottomY();
    const int u = m_bandRect.top - 1;
    const int v = m_bandRect.bottom - 1;
    const Pen white = Pen::SolidPen(Qt::white);
    const Pen bar = Pen::SolidPen(BarColour());
    auto line = [&canvas](const Pen& pen, int x, int from, int to) {
        canvas.SelectPen(pen);
        canvas.MoveTo(x, from);
        canvas.LineTo(x, to);
    };
    for (int column = c0; column < c1; ++column) {
        const int x = m_bandRect.left + column;
        // The position column gets a full white line, then a black line one row shorter at each
        // end.
        if (column == m_position) {
            line(white, x, m, o);
            line(Pen::SolidPen(Qt::black), x, m + 1, o - 1);
            continue;
        }
        // Without a scale the panel shows no waveform, only blank columns.
        const int lo = m_scale > 0 ? m_columns[2 * static_cast<std::size_t>(column)] / m_scale : 0;
        const int hi = m_scale > 0 ? m_columns[2 * static_cast<std::size_t>(column) + 1] / m_scale : 0;
        // When both values are at or below zero, the bar runs downward from v - hi to v - lo + 1,
        // and white fills the rest of the column.
        if (lo < 0 && hi <= 0) {
            line(white, x, u, m);
            line(white, x, v, v - hi);
            line(bar, x, v - hi, v - lo + 1);
            line(white, x, v - lo + 1, o);
        } else if (lo < 0 && hi > 0) {
            line(white, x, o - 1, v - lo);
            line(bar, x, v - lo, v - 1);
            line(bar, x, u, u - hi - 1);
            line(white, x, u - hi - 1, m);
        } else if (lo >= 0 && hi > 0) {
            line(white, x, v, o);
            line(white, x, u, u - lo);
            line(bar, x, u - lo, u - hi - 1);
            line(white, x, u - hi - 1, m);
        } else {
            // Silence, and a pair the owner wrote upside down.
            line(white, x, u, m);
            line(white, x, v, o);
        }
    }
}

void CProgressWnd::FillAroundText(CCanvas& canvas, const RECT& area, const QColor& colour) {
    if (area.IsEmpty()) return;
    // Only the four pieces around the text rectangle are filled, so the text area is left to
    // PaintPercentText.
    const RECT t = Intersect(m_textRect, area);
    if (t.IsEmpty()) {
        canvas.FillRect(area, colour);
        return;
    }
    canvas.FillRect({area.left, area.top, area.right, t.top}, colour);
    canvas.FillRect({area.left, t.bottom, area.right, area.bottom}, colour);
    canvas.FillRect({area.left, t.top, t.left, t.bottom}, colour);
    canvas.FillRect({t.right, t.top, area.right, t.bottom}, colour);
}

void CProgressWnd::PaintProgress(CCanvas& canvas, int c0, int c1) {
    const int m = TopY();
    const int o = BottomY();
    const int left = m_bandRect.left;
    // With no position, the whole requested span is white.
    if (m_position < 0) {
        canvas.FillRect({left + c0, m, left + c1, o}, Qt::white);
    } else {
        // The bar colour runs up to the position and white after it, each kept out of the text
        // rectangle.
        FillAroundText(canvas, {left + c0, m, left + std::min(m_position, c1), o}, BarColour());
        FillAroundText(canvas, {left + std::max(m_position, c0), m, left + c1, o}, Qt::white);
    }
    PaintPercentText(canvas);
}

void CProgressWnd::PaintPercentText(CCanvas& canvas) {
    const RECT& t = m_textRect;
    // Left of the edge the bar has passed: white text on the bar colour; right of it black on white.
    const int edge = std::clamp(m_bandRect.left + std::max(m_position, 0), t.left, t.right);
    const RECT filled{t.left, t.top, m_position >= 0 ? edge : t.left, t.bottom};
    const RECT blank{filled.right, t.top, t.right, t.bottom};
    canvas.FillRect(filled, BarColour());
    canvas.FillRect(blank, Qt::white);
    // A percentage of -1, as after Reset, clears the background but draws no text.
    if (m_percent < 0) return;
    const QString text = QString::number(m_percent) + QStringLiteral(" %");
    canvas.SetTextAlign(TA_CENTER | TA_BOTTOM);
    canvas.SetBkOpaque(false);
    // The same string is drawn once into each part, clipped to it, so its colour changes exactly
    // at the bar's edge.
    for (const auto& [part, colour] : {std::pair{filled, QColor(Qt::white)}, std::pair{blank, QColor(Qt::black)}}) {
        if (part.IsEmpty()) continue;
        canvas.Save();
        canvas.IntersectClipRect(part);
        canvas.SetTextColor(colour);
        canvas.TextOut((t.left + t.right) / 2, t.bottom, text);
        canvas.Restore();
    }
}
