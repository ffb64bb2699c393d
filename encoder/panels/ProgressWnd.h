// The signal and progress panel. Signal mode draws the audio as one min-to-max bar per pixel column around
// a centre line, with a black marker at the position; progress mode draws a bar that fills up to the
// position with the percentage over it. Both carry a strip of labelled fields along the bottom.
// A moving position is painted at once, also inside loops that do not return to the event loop, but at
// most at the screen's rate: what moves sooner is gathered and painted when the frame's time has come.
#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QRegion>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/SignalPanel.h"
#include "panels/ProgressField.h"
#include "ui/drawing/Canvas.h"
#include "ui/drawing/Rect.h"

// The display's bitmap description, as the main frame keeps it.
struct BitmapInfo {
    plat::LONG type = 0;
    plat::LONG width = 0;
    plat::LONG height = 0;
    plat::LONG widthBytes = 0;
    plat::WORD planes = 0;
    plat::WORD bitsPixel = 0;
};

class CProgressWnd : public QWidget, public CSignalPanel {
public:
    static constexpr int kInnerMargin = 3;
    static constexpr int kSideMargin = 9;
    static constexpr int kStripHeight = 18;
    static constexpr int kNormalRedrawStep = 10;
    static constexpr int kEncodingRedrawStep = 2;

    CProgressWnd();
    ~CProgressWnd() override;

    // Set before Create; null: the widget's own font.
    void SetPanelFont(const std::optional<QFont>& font) { m_font = font; }
    plat::BOOL Create(const RECT& rect, QWidget* parent, int id, plat::BOOL progressMode, const BitmapInfo* display);
    void Destroy();
    plat::BOOL IsCreated() const { return m_created; }

    // CSignalPanel
    void SetPosition(int column) override;
    CProgressField* AddField(const char* label, const char* value) override;
    void RemoveField(CProgressField* field) override;
    void RemoveAllFields() override;
    plat::BOOL SetFieldValue(CProgressField* field, const char* text) override;
    void AddSamples(const std::int16_t* samples, unsigned count, int first, int last) override;
    void Reset(plat::BOOL clearFields) override;
    int GetPercent() const override { return m_percent; }
    void UseEncodingRedrawStep() override { m_redrawStep = kEncodingRedrawStep; }
    void UseNormalRedrawStep() override { m_redrawStep = kNormalRedrawStep; }
    signed char* GetColumns() override { return m_columns.empty() ? nullptr : m_columns.data(); }
    int GetColumnCount() const override { return m_columnCount; }

    const std::vector<std::unique_ptr<CProgressField>>& Fields() const { return m_fields; }
    // The layout, for the owner and for tests.
    int GetPosition() const { return m_position; }
    int GetRedrawStep() const { return m_redrawStep; }
    int GetScale() const { return m_scale; }
    int GetStripHeight() const { return m_stripHeight; }
    int GetFirstX() const { return m_bandRect.left; }
    RECT GetClientRect() const { return m_clientRect; }
    RECT GetStripRect() const { return m_stripRect; }
    RECT GetBandRect() const { return m_bandRect; }
    RECT GetTextRect() const { return m_textRect; }
    plat::BOOL IsSignalMode() const { return m_signalMode; }
    // The display's planes and bits per pixel, as a progress-mode panel took them at its creation.
    plat::WORD GetPlanes() const { return m_planes; }
    plat::WORD GetBitsPerPixel() const { return m_bitsPerPixel; }
    static QColor BarColour() { return QColor(0, 127, 127); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    void Layout(int width, int height);
    // The rows the columns span, inside the client frame's margin.
    int TopY() const { return m_clientRect.top + kInnerMargin; }
    int BottomY() const { return m_clientRect.bottom - kInnerMargin; }
    void UpdateBand();
    void Repaint(const RECT& area, bool now);
    // What the first paint fixes: the strip's height from the font, the fields' places, the percentage's
    // place. Settled before a position is painted too, so that they do not depend on when the paint comes.
    void SettleLayout();
    Clock::duration FramePeriod() const;
    bool HasField(const CProgressField* field) const;
    // Paint steps.
    void FollowFontHeight(int charHeight);
    void PaintFields(CCanvas& canvas);
    void PaintMargins(CCanvas& canvas);
    void PaintSignalColumns(CCanvas& canvas, int c0, int c1);
    void PaintProgress(CCanvas& canvas, int c0, int c1);
    void PaintPercentText(CCanvas& canvas);
    void FillAroundText(CCanvas& canvas, const RECT& area, const QColor& colour);

    plat::BOOL m_created = plat::FALSE;
    std::vector<signed char> m_columns;
    int m_columnCount = 0;
    std::optional<QFont> m_font;
    int m_stripHeight = kStripHeight;
    int m_position = -2;
    int m_redrawStep = kNormalRedrawStep;
    std::vector<std::unique_ptr<CProgressField>> m_fields;
    RECT m_clientRect;
    RECT m_bandRect;
    RECT m_stripRect;
    RECT m_textRect;
    bool m_textLaidOut = false;
    int m_scale = 0;
    plat::BOOL m_signalMode = plat::TRUE;
    plat::WORD m_planes = 0;
    plat::WORD m_bitsPerPixel = 0;
    int m_percent = -1;
    // Position changes not yet painted, and when the last of them was.
    QRegion m_unpainted;
    Clock::time_point m_lastPaint;
    QBasicTimer m_paintTimer;
};
