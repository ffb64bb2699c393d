/*
 * Emulates a device context on a QPainter: pen, brush, font, colours and alignment live in m_state
 * rather than the painter, and each drawing call reads them and paints with fillRect or drawText.
 * Lines and rectangles are built from pixel fills, so edges follow the exclusive right and bottom
 * rule. Save pushes m_state and the painter's own state together, so the two stacks stay aligned
 * only while Restore pairs with Save.
 */
#include "ui/drawing/Canvas.h"

#include <QFontMetrics>
#include <cstdlib>

#include "ui/drawing/SystemColors.h"

CCanvas::CCanvas(QPainter& painter) : m_painter(painter) {
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The state's font starts as the painter's, so text and metrics use it until SelectFont.
    m_state.font = m_painter.font();
}

Pen CCanvas::SelectPen(const Pen& pen) {
    const Pen old = m_state.pen;
    m_state.pen = pen;
    return old;
}

Brush CCanvas::SelectBrush(const Brush& brush) {
    const Brush old = m_state.brush;
    m_state.brush = brush;
    return old;
}

void CCanvas::SelectFont(const QFont& font) {
    m_state.font = font;
    m_painter.setFont(font);
}

void CCanvas::MoveTo(int x, int y) {
    m_x = x;
    m_y = y;
}

void CCanvas::Plot(int x, int y) { m_painter.fillRect(x, y, 1, 1, m_state.pen.colour); }

void CCanvas::LineTo(int x, int y) {
    // Example: MoveTo(10, 5) then LineTo(4, 5) gives left 5 and width 6, filling x 5 to 10: the
    // start point is painted, the end point 4 is not.
    if (m_state.pen.style == Pen::Solid && (x == m_x || y == m_y)) {
        // Across or down (frames, bars): the same pixels in one fill.
        const int left = x < m_x ? x + 1 : m_x;
        const int top = y < m_y ? y + 1 : m_y;
        const int width = x == m_x ? (y == m_y ? 0 : 1) : std::abs(x - m_x);
        const int height = y == m_y ? (x == m_x ? 0 : 1) : std::abs(y - m_y);
        // A line to the current point itself gives width and height 0 and paints nothing.
        if (width > 0 && height > 0) m_painter.fillRect(QRect(left, top, width, height), m_state.pen.colour);
    } else if (m_state.pen.style == Pen::Solid) {
        // Bresenham from the current point; the end point itself stays unpainted.
        int cx = m_x;
        int cy = m_y;
        const int dx = std::abs(x - cx);
        const int dy = -std::abs(y - cy);
        const int sx = cx < x ? 1 : -1;
        const int sy = cy < y ? 1 : -1;
        int err = dx + dy;
        // The loop ends on reaching (x, y) before plotting it, which leaves the end point
        // unpainted.
        while (cx != x || cy != y) {
            Plot(cx, cy);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
        }
    }
    // Even with a null pen, where nothing is drawn, the current point moves.
    m_x = x;
    m_y = y;
}

void CCanvas::Rectangle(int l, int t, int r, int b) {
    // Empty or inverted rectangles draw nothing, neither fill nor outline.
    if (r <= l || b <= t) return;
    const bool outlined = m_state.pen.style == Pen::Solid;
    if (!m_state.brush.hollow) {
        // With an outline the fill is inset one pixel, so {0, 0, 10, 6} fills x 1 to 8 and y 1 to
        // 4, leaving the edge pixels to the pen.
        const int inset = outlined ? 1 : 0;
        m_painter.fillRect(QRect(l + inset, t + inset, r - l - 2 * inset, b - t - 2 * inset), m_state.brush.colour);
    }
    if (outlined) {
        const QColor c = m_state.pen.colour;
        m_painter.fillRect(QRect(l, t, r - l, 1), c);
        // The bottom and right edges are drawn at b - 1 and r - 1, inside the rectangle.
        m_painter.fillRect(QRect(l, b - 1, r - l, 1), c);
        m_painter.fillRect(QRect(l, t, 1, b - t), c);
        m_painter.fillRect(QRect(r - 1, t, 1, b - t), c);
    }
}

void CCanvas::FillRect(const RECT& rect, const QColor& colour) {
    if (!rect.IsEmpty()) m_painter.fillRect(rect.ToQRect(), colour);
}

void CCanvas::SetPixel(int x, int y, const QColor& colour) { m_painter.fillRect(x, y, 1, 1, colour); }

void CCanvas::TextOut(int x, int y, const QString& text) {
    const QFontMetrics metrics(m_state.font);
    const int width = GetTextWidth(text);
    int left = x;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), so the whole centre mask is tested first.
    if ((m_state.textAlign & TA_CENTER) == TA_CENTER) {
        left = x - width / 2;
    } else if (m_state.textAlign & TA_RIGHT) {
        left = x - width;
    }
    // With TA_TOP, y is the text's top, so the baseline lies one ascent below it.
    int baseline = y + metrics.ascent();
    // TA_BASELINE (24) contains the TA_BOTTOM bit (8), so it too is tested as a whole mask first.
    if ((m_state.textAlign & TA_BASELINE) == TA_BASELINE) {
        baseline = y;
    } else if (m_state.textAlign & TA_BOTTOM) {
        baseline = y - metrics.descent();
    }
    m_painter.setFont(m_state.font);
    if (m_state.bkOpaque) {
        // The opaque background covers the measured width and one full line height from the text's
        // top.
        m_painter.fillRect(QRect(left, baseline - metrics.ascent(), width, metrics.height()), m_state.bkColour);
    }
    m_painter.setPen(m_state.textColour);
    m_painter.drawText(left, baseline, text);
}

void CCanvas::DrawFocusRect(const RECT& rect) {
    if (rect.IsEmpty()) return;
    const QColor c = GetSysColor(SysColor::WindowText);
    // Every other pixel along each edge, starting at the corners; the bottom and right edges are
    // drawn at bottom - 1 and right - 1.
    for (int x = rect.left; x < rect.right; x += 2) {
        SetPixel(x, rect.top, c);
        SetPixel(x, rect.bottom - 1, c);
    }
    for (int y = rect.top; y < rect.bottom; y += 2) {
        SetPixel(rect.left, y, c);
        SetPixel(rect.right - 1, y, c);
    }
}

int CCanvas::CharHeight() const { return QFontMetrics(m_state.font).height(); }

int CCanvas::GetTextWidth(const QString& text) const { return TextWidth(QFontMetrics(m_state.font), text); }

int CCanvas::TextWidth(const QFontMetrics& metrics, const QString& text) {
    int width = 0;
    for (const QChar c : text) {
        const int w = metrics.horizontalAdvance(c);
        // Characters are measured one at a time, so kerning between them is not counted.
        if (w > 0) width += w;
    }
    return width;
}

void CCanvas::IntersectClipRect(const RECT& rect) { m_painter.setClipRect(rect.ToQRect(), Qt::IntersectClip); }

RECT CCanvas::GetClipBox() const {
    // No clipping gives an empty RECT, standing for an unlimited clip.
    if (!m_painter.hasClipping()) return {};
    // toAlignedRect rounds a fractional clip outward to whole pixels.
    return RECT::From(m_painter.clipBoundingRect().toAlignedRect());
}

void CCanvas::Save() {
    m_saved.push_back(m_state);
    m_painter.save();
}

void CCanvas::Restore() {
    // Restore without a matching Save does nothing, leaving both state and painter untouched.
    if (m_saved.empty()) return;
    m_state = m_saved.back();
    m_saved.pop_back();
    m_painter.restore();
}
