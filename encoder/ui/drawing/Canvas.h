// A device context over a QPainter with the drawing rules the owner-drawn controls are written against:
// 1-pixel pens and brushes selected into it, lines from the current point that stop before their end point,
// rectangles whose right and bottom edges lie outside them, text placed by alignment flags, and clipping.
// Every pixel is set exactly (no antialiasing), so a control paints the same on screen and offscreen.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <vector>

#include "ui/drawing/Rect.h"

struct Pen {
    enum Style { Solid, Null };
    Style style = Solid;
    QColor colour = Qt::black;

    static Pen SolidPen(const QColor& colour) { return {Solid, colour}; }
    static Pen NullPen() { return {Null, {}}; }
};

struct Brush {
    bool hollow = false;
    QColor colour = Qt::white;

    static Brush SolidBrush(const QColor& colour) { return {false, colour}; }
    static Brush HollowBrush() { return {true, {}}; }
};

// Text alignment: one horizontal and one vertical flag.
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;

class CCanvas {
public:
    // The painter stays owned by the caller; its clip (if any) is the canvas's starting clip.
    explicit CCanvas(QPainter& painter);

    // Select return the previous selection, as a device context does.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    void SelectFont(const QFont& font);
    const QFont& GetFont() const { return m_state.font; }
    void SetTextColor(const QColor& colour) { m_state.textColour = colour; }
    void SetBkColor(const QColor& colour) { m_state.bkColour = colour; }
    // TRUE: text cells are filled with the background colour first.
    void SetBkOpaque(bool opaque) { m_state.bkOpaque = opaque; }
    void SetTextAlign(unsigned align) { m_state.textAlign = align; }

    void MoveTo(int x, int y);
    // From the current point up to, not including, (x, y); (x, y) becomes the current point.
    void LineTo(int x, int y);
    // Outlined with the pen and filled with the brush, both within {l, t, r, b} (r and b outside).
    void Rectangle(int l, int t, int r, int b);
    void FillRect(const RECT& rect, const QColor& colour);
    void SetPixel(int x, int y, const QColor& colour);
    void TextOut(int x, int y, const QString& text);
    // A dotted outline inside the rectangle, every other pixel in the window-text colour.
    void DrawFocusRect(const RECT& rect);

    int CharHeight() const;
    // Sum of the characters' widths, as the selected font reports them (non-positive widths add nothing).
    int GetTextWidth(const QString& text) const;
    // The same sum for any font, without a device to draw on.
    static int TextWidth(const QFontMetrics& metrics, const QString& text);

    // Clipping: the box that bounds what may be drawn (empty rect when unlimited).
    void IntersectClipRect(const RECT& rect);
    RECT GetClipBox() const;

    // SaveDC / RestoreDC: the selections, colours, alignment and clip.
    void Save();
    void Restore();

    QPainter& Painter() { return m_painter; }

private:
    struct State {
        Pen pen;
        Brush brush;
        QFont font;
        QColor textColour = Qt::black;
        QColor bkColour = Qt::white;
        bool bkOpaque = true;
        unsigned textAlign = TA_LEFT | TA_TOP;
    };
    void Plot(int x, int y);

    QPainter& m_painter;
    State m_state;
    std::vector<State> m_saved;
    int m_x = 0;
    int m_y = 0;
};
